"use strict";
// The blob peer's loopback control (tests/peers/blob/src/control.mjs): signed links, and blob
// contents put and fetched as the workspace service would.

const http = require("node:http");

class BlobControl {
    constructor(address = "127.0.0.1:7001") {
        const [host, port] = address.split(":");
        this.host = host;
        this.port = Number(port);
    }

    _request(method, path, query, body) {
        const search = new URLSearchParams(query).toString();
        return new Promise((resolve, reject) => {
            const request = http.request(
                { host: this.host, port: this.port, method, path: `${path}?${search}` },
                (response) => {
                    const chunks = [];
                    response.on("data", (chunk) => chunks.push(chunk));
                    response.on("end", () => resolve({ status: response.statusCode, body: Buffer.concat(chunks) }));
                    response.on("error", reject);
                },
            );
            request.on("error", reject);
            request.end(body);
        });
    }

    async _expect(status, promise, what) {
        const answer = await promise;
        if (answer.status !== status) throw new Error(`blob peer: ${what} answered ${answer.status}`);
        return answer.body;
    }

    async sas(host, blob, permissions) {
        const body = await this._expect(200, this._request("GET", "/sas", { host, blob, permissions }), "sas");
        return body.toString("utf8");
    }

    put(host, blob, content) {
        return this._expect(201, this._request("PUT", "/blob", { host, blob }, content), "put");
    }

    async get(host, blob) {
        return (await this._expect(200, this._request("GET", "/blob", { host, blob }), "get")).toString("utf8");
    }
}

module.exports = { BlobControl };
