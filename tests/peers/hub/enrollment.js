"use strict";
// The server's enrollment endpoint beside the hub: it issues one-time pairing codes (inside
// pairing links, as the workspace hands them out) and trades a code's token for the device token
// the hub accepts. Scripted answers stand in for a server that misbehaves.

const crypto = require("node:crypto");

const pairingTokenLength = 97;

class Enrollment {
    constructor() {
        this.reset();
    }

    reset() {
        this._issued = new Set();
        this.answer = null; // { status, body, location } answers every enrollment instead
        this.log = [];
    }

    // A pairing link for `baseURL` whose token enrolls once.
    pairingLink(baseURL, scheme = "nelvo-local") {
        const token = crypto.randomBytes(pairingTokenLength).toString("base64url")
            .slice(0, pairingTokenLength);
        this._issued.add(token);
        const code = "nelvo-local:" +
            Buffer.from(JSON.stringify({ baseURL, pairingToken: token })).toString("base64");
        return { link: `${scheme}://pair?code=${encodeURIComponent(code)}` };
    }

    // Answers POST <base>/localDevice/enroll; `deviceToken` is what the hub then accepts.
    handle(request, response, deviceToken) {
        const sent = request.headers["nv-local-device-token"];
        const tokenMatched = sent !== undefined && this._issued.has(sent);
        this.log.push({ method: request.method, tokenMatched });
        request.resume();
        const reply = (status, body, headers = {}) => {
            response.writeHead(status, { "Content-Length": Buffer.byteLength(body), ...headers });
            response.end(body);
        };
        if (this.answer) {
            const headers = this.answer.location ? { Location: this.answer.location } : {};
            return reply(this.answer.status, this.answer.body ?? "", headers);
        }
        if (request.method !== "POST") return reply(405, "");
        if (!tokenMatched) return reply(401, "");
        this._issued.delete(sent);
        reply(200, JSON.stringify({ token: deviceToken }), { "Content-Type": "application/json" });
    }
}

module.exports = { Enrollment };
