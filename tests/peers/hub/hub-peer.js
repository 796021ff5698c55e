"use strict";
// A SignalR hub server for tests: negotiation (version 1), the WebSocket transport, the JSON hub
// protocol framed by the official package, scripted replies and a log of what it received.

const crypto = require("node:crypto");
const { EventEmitter } = require("node:events");
const fs = require("node:fs");
const http = require("node:http");
const https = require("node:https");
const { WebSocketServer } = require("ws");
const { PeerConnection } = require("./peer-connection");
const { ReplyScript } = require("./replies");
const { Enrollment } = require("./enrollment");

const tokenHeader = "nv-local-device-token";

const defaultSettings = {
    path: "/localDevice/ws",
    token: "test-device-token",
    // The workspace server accepts a "Complete" carrying the largest deliverable result.
    maxReceiveBytes: 1024 * 1024,
    keepAliveMs: 15000,
    detailedErrors: false,
    negotiate: null, // { status, body } answers every negotiation instead
    upgrade: null, // { status } answers every upgrade instead
    handshake: null, // { error } refuses, { silent: true } never answers
};

function emptyLog() {
    return { negotiations: [], upgrades: [], invocations: [], closes: [], others: [] };
}

function randomId() {
    return crypto.randomBytes(16).toString("base64url");
}

function answer(response, status, body) {
    const text = body === undefined ? "" : typeof body === "string" ? body : JSON.stringify(body);
    const headers = { "Content-Length": Buffer.byteLength(text) };
    if (typeof body === "object") headers["Content-Type"] = "application/json";
    response.writeHead(status, headers);
    response.end(text);
}

function refuseUpgrade(socket, status) {
    socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status] ?? ""}\r\nContent-Length: 0\r\n` +
        "Connection: close\r\n\r\n");
}

// Emits "invocation" with each logged invocation, for peers that act on what they receive.
class HubPeer extends EventEmitter {
    constructor(options = {}) {
        super();
        this.settings = { ...defaultSettings };
        this.configure(options);
        this._initialSettings = { ...this.settings };
        this.script = new ReplyScript();
        this.enrollment = new Enrollment();
        this.log = emptyLog();
        this._invocationsByTarget = new Map();
        this.connections = [];
        // Control requests waiting for an invocation: { target, count, resolve }.
        this._waiters = [];
        // connection token -> { connectionId, connection } until the one WebSocket that uses it.
        this._negotiated = new Map();
        this._wss = new WebSocketServer({ noServer: true, maxPayload: 64 * 1024 * 1024 });

        const handler = (request, response) => this._request(request, response);
        this.server = options.cert
            ? https.createServer(
                  { cert: fs.readFileSync(options.cert), key: fs.readFileSync(options.key) },
                  handler,
              )
            : http.createServer(handler);
        this.server.on("upgrade", (request, socket, head) => this._upgrade(request, socket, head));
    }

    configure(changes) {
        for (const key of Object.keys(defaultSettings))
            if (key in changes) this.settings[key] = changes[key];
    }

    listen(port = 0, host = "127.0.0.1") {
        return new Promise((resolve) => {
            this.server.listen(port, host, () => {
                this._address = this.server.address();
                resolve(this._address.port);
            });
        });
    }

    // As a server process that restarts: every connection cut, the port refusing for `downMs`,
    // then listening again on the same address with nothing negotiated.
    async restart(downMs) {
        for (const connection of this.connections) connection.socket.terminate();
        this._negotiated.clear();
        await new Promise((resolve) => this.server.close(() => resolve()));
        await new Promise((resolve) => setTimeout(resolve, downMs));
        await this.listen(this._address.port, this._address.address);
    }

    // Logs an invocation as received. Kept per target as well, so the waiters checked after each
    // one cost the same on a long run as on a fresh peer: timings taken on the peer must not grow
    // with its log.
    logInvocation(entry) {
        this.log.invocations.push(entry);
        const ofTarget = this._invocationsByTarget.get(entry.target);
        if (ofTarget) ofTarget.push(entry);
        else this._invocationsByTarget.set(entry.target, [entry]);
    }

    // Invocations of `target` received so far, oldest first.
    invocationsOf(target) {
        return this._invocationsByTarget.get(target) ?? [];
    }

    // Resolves once `count` invocations of `target` have arrived in all; rejects after `limitMs`.
    awaitInvocations(target, count, limitMs) {
        return new Promise((resolve, reject) => {
            const waiter = { target, count, resolve };
            const timer = setTimeout(() => {
                this._waiters = this._waiters.filter((other) => other !== waiter);
                reject(new Error(`${count} invocations of ${target} did not arrive in ${limitMs} ms`));
            }, limitMs);
            waiter.resolve = () => {
                clearTimeout(timer);
                resolve();
            };
            this._waiters.push(waiter);
            this.invoked();
        });
    }

    // Called after every logged invocation: answers the waiters it satisfies.
    invoked() {
        this._waiters = this._waiters.filter((waiter) => {
            if (this.invocationsOf(waiter.target).length < waiter.count) return true;
            waiter.resolve();
            return false;
        });
    }

    close() {
        for (const connection of this.connections) connection.socket.terminate();
        return new Promise((resolve) => this.server.close(() => resolve()));
    }

    // Back to a fresh peer: connections cut, settings, script and log as at the start.
    reset() {
        for (const connection of this.connections) connection.socket.terminate();
        this.connections = [];
        this._negotiated.clear();
        this.script.clear();
        this.enrollment.reset();
        this.log = emptyLog();
        this._invocationsByTarget.clear();
        this._waiters = [];
        this.settings = { ...this._initialSettings };
    }

    // The open connections, newest last.
    openConnections() {
        return this.connections.filter((connection) => connection.open);
    }

    _tokenCheck(request) {
        const sent = request.headers[tokenHeader];
        return { tokenSent: sent !== undefined, tokenMatched: sent === this.settings.token };
    }

    _request(request, response) {
        const url = new URL(request.url, "http://peer");
        if (request.method === "POST" && url.pathname === `${this.settings.path}/negotiate`)
            return this._negotiate(request, response, url);
        // The enrollment endpoint is the hub's sibling: <base>/localDevice/enroll.
        if (url.pathname === this.settings.path.replace(/\/ws$/, "/enroll"))
            return this.enrollment.handle(request, response, this.settings.token);
        answer(response, 404);
    }

    _negotiate(request, response, url) {
        const check = this._tokenCheck(request);
        const version = url.searchParams.get("negotiateVersion");
        this.log.negotiations.push({ ...check, negotiateVersion: version });
        request.resume();
        if (this.settings.negotiate)
            return answer(response, this.settings.negotiate.status, this.settings.negotiate.body);
        if (!check.tokenMatched) return answer(response, 401);

        const connectionId = randomId();
        const connectionToken = version === "1" ? randomId() : connectionId;
        this._negotiated.set(connectionToken, { connectionId, used: false });
        const body = {
            connectionId,
            availableTransports: [
                { transport: "WebSockets", transferFormats: ["Text", "Binary"] },
                { transport: "ServerSentEvents", transferFormats: ["Text"] },
                { transport: "LongPolling", transferFormats: ["Text", "Binary"] },
            ],
        };
        if (version === "1") {
            body.negotiateVersion = 1;
            body.connectionToken = connectionToken;
            body.useStatefulReconnect = false; // newer servers add fields older clients ignore
        }
        answer(response, 200, body);
    }

    _upgrade(request, socket, head) {
        const url = new URL(request.url, "http://peer");
        const check = this._tokenCheck(request);
        const id = url.searchParams.get("id");
        const entry = id === null ? undefined : this._negotiated.get(id);
        const status = (() => {
            if (url.pathname !== this.settings.path) return 404;
            if (this.settings.upgrade) return this.settings.upgrade.status;
            if (!check.tokenMatched) return 401;
            if (!entry) return 404;
            if (entry.used) return 409;
            return 101;
        })();
        this.log.upgrades.push({ ...check, status });
        if (status !== 101) return refuseUpgrade(socket, status);

        entry.used = true;
        this._wss.handleUpgrade(request, socket, head, (ws) => {
            this.connections.push(new PeerConnection(this, ws, entry.connectionId));
        });
    }
}

module.exports = { HubPeer, tokenHeader };
