"use strict";
// The workspace's page, where the demo user plays the assistant, and the same verbs as JSON:
//   GET  /                 the page           GET /api/events   the events (server-sent)
//   GET  /api/state        device and folders POST /api/link    a new pairing link
//   POST /api/list {folder, path}             POST /api/read {folder, path}
//   POST /api/write {folder, path, text, expectedVersion}
//   POST /api/run {folder, command}           POST /api/cancel {id?}
//   POST /api/pause, /api/resume              the device's own pause switch (its command line)
//   POST /api/await {folder, seconds}         answers once the device reports the folder at Full
//                                             access
// It listens on loopback or a socket file only. A request must name one of its own host names and,
// for a verb, carry JSON: a web site open in the same browser can then neither reach it through
// a rebound name nor post to it from another origin.

const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");

const pageFile = path.join(__dirname, "page.html");
const largestRequestBytes = 1024 * 1024;

function send(response, status, body) {
    const text = JSON.stringify(body);
    response.writeHead(status, {
        "Content-Type": "application/json",
        "Content-Length": Buffer.byteLength(text),
        "Cache-Control": "no-store",
    });
    response.end(text);
}

function readJson(request) {
    return new Promise((resolve, reject) => {
        const chunks = [];
        let size = 0;
        request.on("data", (chunk) => {
            size += chunk.length;
            if (size > largestRequestBytes) reject(new Error("request too large"));
            else chunks.push(chunk);
        });
        request.on("end", () => {
            const text = Buffer.concat(chunks).toString("utf8");
            try {
                resolve(text === "" ? {} : JSON.parse(text));
            } catch {
                reject(new Error("the request is not JSON"));
            }
        });
        request.on("error", reject);
    });
}

// workspace: a Workspace; hosts: the Host header values the page answers to; device: optional
// { pause(), resume() } acting on the companion's own switch.
function createPage({ workspace, hosts, device }) {
    const verbs = {
        link: () => ({ link: workspace.newPairingLink() }),
        list: (b) => workspace.list(b.folder, b.path ?? ""),
        read: (b) => workspace.read(b.folder, b.path),
        write: (b) => workspace.write(b.folder, b.path, String(b.text ?? ""), b.expectedVersion || "missing"),
        run: (b) => workspace.run(b.folder, String(b.command ?? "")),
        cancel: (b) => workspace.cancel(b.id),
        await: (b) => workspace.awaitFullAccess(String(b.folder ?? ""), 1000 * Number(b.seconds ?? 60)),
        pause: () => {
            if (!device) throw new Error("pausing is the device's own switch: use its window or command line");
            return device.pause();
        },
        resume: () => {
            if (!device) throw new Error("resuming is the device's own switch: use its window or command line");
            return device.resume();
        },
    };

    async function handle(request, response) {
        if (!hosts.has(request.headers.host ?? "")) return send(response, 421, { error: "unknown host" });
        const url = new URL(request.url, "http://page");
        if (request.method === "GET" && url.pathname === "/") {
            const html = fs.readFileSync(pageFile);
            response.writeHead(200, {
                "Content-Type": "text/html; charset=utf-8",
                "Content-Length": html.length,
                "Content-Security-Policy": "default-src 'self'; script-src 'unsafe-inline'; style-src 'unsafe-inline'",
            });
            return response.end(html);
        }
        if (request.method === "GET" && url.pathname === "/api/state") return send(response, 200, workspace.state());
        if (request.method === "GET" && url.pathname === "/api/events") return streamEvents(response);
        const verb = url.pathname.startsWith("/api/") ? verbs[url.pathname.slice(5)] : undefined;
        if (request.method !== "POST" || !verb) return send(response, 404, { error: "no such request" });
        if (!(request.headers["content-type"] ?? "").startsWith("application/json"))
            return send(response, 415, { error: "verbs take JSON" });
        try {
            send(response, 200, await verb(await readJson(request)));
        } catch (error) {
            send(response, 400, { error: String(error.message ?? error) });
        }
    }

    function streamEvents(response) {
        response.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-store" });
        const write = (event) => response.write(`data: ${JSON.stringify(event)}\n\n`);
        workspace.history.forEach(write);
        workspace.on("event", write);
        response.on("close", () => workspace.off("event", write));
    }

    return http.createServer((request, response) => {
        handle(request, response).catch((error) => send(response, 500, { error: String(error) }));
    });
}

module.exports = { createPage };
