"use strict";
// The peer checked against the official SignalR client: if the official client cannot connect,
// invoke, receive pushes and see the errors as ASP.NET produces them, the peer is wrong.

const assert = require("node:assert/strict");
const { after, afterEach, before, describe, test } = require("node:test");
const signalR = require("@microsoft/signalr");
const WebSocket = require("ws");
const { HubPeer, tokenHeader } = require("./hub-peer");
const { perform } = require("./control");

const token = "conformance-token";
let peer;
let baseUrl;
const started = [];

function connectionTo(options = {}) {
    const connection = new signalR.HubConnectionBuilder()
        .withUrl(`${baseUrl}/localDevice/ws`, {
            headers: { [tokenHeader]: options.token ?? token },
            transport: signalR.HttpTransportType.WebSockets,
        })
        .configureLogging(signalR.LogLevel.None)
        .build();
    if (options.serverTimeoutMs) {
        connection.serverTimeoutInMilliseconds = options.serverTimeoutMs;
        connection.keepAliveIntervalInMilliseconds = options.serverTimeoutMs / 4;
    }
    started.push(connection);
    return connection;
}

function closed(connection) {
    return new Promise((resolve) => connection.onclose((error) => resolve(error)));
}

async function negotiate() {
    const response = await fetch(`${baseUrl}/localDevice/ws/negotiate?negotiateVersion=1`, {
        method: "POST",
        headers: { [tokenHeader]: token },
    });
    return response.json();
}

function upgradeStatus(id, sentToken = token) {
    return new Promise((resolve) => {
        const url = `${baseUrl.replace("http", "ws")}/localDevice/ws?id=${id}`;
        const socket = new WebSocket(url, { headers: { [tokenHeader]: sentToken } });
        socket.on("open", () => resolve({ status: 101, socket }));
        socket.on("unexpected-response", (_, response) => resolve({ status: response.statusCode }));
    });
}

before(async () => {
    peer = new HubPeer({ token });
    baseUrl = `http://127.0.0.1:${await peer.listen()}`;
});

afterEach(async () => {
    await Promise.all(started.splice(0).map((connection) => connection.stop()));
    peer.reset();
});

after(() => peer.close());

describe("negotiation and upgrade", () => {
    test("a wrong token is refused with 401 on negotiation", async () => {
        const connection = connectionTo({ token: "wrong" });
        await assert.rejects(connection.start(), /'401'/);
        assert.deepEqual(peer.log.negotiations[0], {
            tokenSent: true,
            tokenMatched: false,
            negotiateVersion: "1",
        });
    });

    test("the token is checked on negotiation and on the upgrade", async () => {
        await connectionTo().start();
        assert.equal(peer.log.negotiations[0].tokenMatched, true);
        assert.equal(peer.log.upgrades[0].tokenMatched, true);
        assert.equal(peer.log.upgrades[0].status, 101);
        assert.deepEqual(peer.connections.at(-1).handshake, { protocol: "json", version: 1 });
    });

    test("the upgrade refuses a wrong token, an unknown id and a reused id", async () => {
        const { connectionToken } = await negotiate();
        assert.equal((await upgradeStatus(connectionToken, "wrong")).status, 401);
        assert.equal((await upgradeStatus("no-such-connection")).status, 404);
        const first = await upgradeStatus(connectionToken);
        assert.equal(first.status, 101);
        assert.equal((await upgradeStatus(connectionToken)).status, 409);
        first.socket.terminate();
    });

    test("a scripted negotiation answer reaches the client", async () => {
        peer.configure({ negotiate: { status: 200, body: { error: "upgrade_required" } } });
        await assert.rejects(connectionTo().start(), /upgrade_required/);
    });

    test("a handshake error fails the start with the server's text", async () => {
        peer.configure({ handshake: { error: "upgrade_required" } });
        await assert.rejects(connectionTo().start(), /handshake error: upgrade_required/);
    });
});

describe("invocations", () => {
    test("results come back per method in script order, the last one repeating", async () => {
        peer.script.set("Report", [{ result: { rotateCredential: true, queued: [] } },
            { result: { rotateCredential: false, queued: [] } }]);
        peer.script.set("Unpair", [{ void: true }]);
        const connection = connectionTo();
        await connection.start();
        const report = { protocolVersion: 2, name: "x", folders: [], paused: false };
        assert.equal((await connection.invoke("Report", report)).rotateCredential, true);
        assert.equal((await connection.invoke("Report", report)).rotateCredential, false);
        assert.equal((await connection.invoke("Report", report)).rotateCredential, false);
        assert.equal(await connection.invoke("Unpair"), undefined);
        assert.deepEqual(peer.log.invocations[0].arguments, [report]);
        assert.equal(peer.log.invocations.length, 4);
    });

    test("the ASP.NET error forms arrive as the client's errors", async () => {
        peer.script.set("Report", [{ hubException: "upgrade_required" }]);
        peer.script.set("Progress", [{ bindingFailure: true }]);
        const connection = connectionTo();
        await connection.start();
        await assert.rejects(connection.invoke("Report", {}), {
            message: "An unexpected error occurred invoking 'Report' on the server. " +
                "HubException: upgrade_required",
        });
        await assert.rejects(connection.invoke("Accept", "id"), {
            message: "Unknown hub method 'Accept'",
        });
        await assert.rejects(connection.invoke("Progress", "id"), {
            message: "Failed to invoke 'Progress' due to an error on the server.",
        });
    });

    test("a fire-and-forget send is logged without an invocation id and never answered", async () => {
        peer.script.set("Accept", [{ result: true }]);
        const connection = connectionTo();
        await connection.start();
        await connection.send("Accept", "abc");
        assert.equal(await connection.invoke("Accept", "def"), true);
        assert.deepEqual(peer.log.invocations.map((i) => i.invocationId === null), [true, false]);
    });
});

describe("pushes, pings and endings", () => {
    test("pushed invocations reach the client's handlers in order", async () => {
        const connection = connectionTo();
        const received = [];
        // Revoked is pushed last: once it arrived, everything pushed before it has too.
        const revoked = new Promise((resolve) => connection.on("Revoked", resolve));
        connection.on("Command", (command) => received.push(command.id));
        revoked.then(() => received.push("revoked"));
        await connection.start();
        for (const id of ["a", "b", "c"]) perform(peer, { op: "push", target: "Command", arguments: [{ id }] });
        perform(peer, { op: "push", target: "Revoked" });
        await revoked;
        assert.deepEqual(received, ["a", "b", "c", "revoked"]);
    });

    test("pings keep a connection alive beyond the client's server timeout", async () => {
        peer.configure({ keepAliveMs: 50 });
        const connection = connectionTo({ serverTimeoutMs: 300 });
        await connection.start();
        await new Promise((resolve) => setTimeout(resolve, 700));
        assert.equal(connection.state, signalR.HubConnectionState.Connected);
        assert.ok(peer.connections.at(-1).pingsReceived > 0);
    });

    test("a silenced server is detected by the client's server timeout", async () => {
        peer.configure({ keepAliveMs: 50 });
        const connection = connectionTo({ serverTimeoutMs: 300 });
        await connection.start();
        const ended = closed(connection);
        perform(peer, { op: "silence" });
        assert.match(String(await ended), /Server timeout elapsed/);
    });

    test("a Close without and with an error ends the connection accordingly", async () => {
        const plain = connectionTo();
        await plain.start();
        const plainEnd = closed(plain);
        perform(peer, { op: "close" });
        assert.equal(await plainEnd, undefined);

        const failing = connectionTo();
        await failing.start();
        const failingEnd = closed(failing);
        perform(peer, { op: "close", error: "Connection closed with an error." });
        assert.match(String(await failingEnd), /Server returned an error on close: Connection closed with an error\./);
    });

    test("a message above the receive limit closes the connection as ASP.NET does", async () => {
        peer.configure({ maxReceiveBytes: 32 * 1024, detailedErrors: true });
        const connection = connectionTo();
        await connection.start();
        const ended = closed(connection);
        const pending = connection.invoke("Complete", { stdout: "x".repeat(40 * 1024) });
        await assert.rejects(pending);
        assert.match(String(await ended), /The maximum message size of 32768B was exceeded/);
    });

    test("the default limit takes a reply at the delivery bound", async () => {
        peer.script.set("Complete", [{ result: true }]);
        const connection = connectionTo();
        await connection.start();
        assert.equal(await connection.invoke("Complete", { stdout: "x".repeat(983040) }), true);
    });
});

describe("control for the companion's scenarios", () => {
    test("a rotation reply changes the accepted token; a restart cuts and listens again", async () => {
        peer.script.set("RotateCredential", [{ result: "rotated-token", acceptToken: "rotated-token" }]);
        const connection = connectionTo();
        await connection.start();
        assert.equal(await connection.invoke("RotateCredential"), "rotated-token");
        const ended = closed(connection);
        await perform(peer, { op: "restart", downMs: 50 });
        await ended;
        await assert.rejects(connectionTo().start(), /401/);
        await connectionTo({ token: "rotated-token" }).start();
    });

    test("an exchange times a pushed command until its Complete arrives", async () => {
        peer.script.set("Complete", [{ result: true }]);
        const connection = connectionTo();
        connection.on("Command", (command) =>
            connection.invoke("Complete", { id: command.id.toUpperCase() }));
        await connection.start();
        const answer = await perform(peer, {
            op: "exchange",
            arguments: [{ id: "0f8e2a52-5a4c-4c5e-9a43-6f1b1e0e7d11" }],
        });
        assert.equal(answer.reply.id, "0F8E2A52-5A4C-4C5E-9A43-6F1B1E0E7D11");
        assert.ok(answer.micros > 0);
    });
});

describe("enrollment", () => {
    async function enroll(pairingToken) {
        return fetch(`${baseUrl}/localDevice/enroll`, {
            method: "POST",
            headers: { [tokenHeader]: pairingToken },
        });
    }

    test("a pairing link's token enrolls once, and the device token opens the hub", async () => {
        const { link } = perform(peer, { op: "pairingLink", baseURL: "https://api.nelvo.com/api/v1" });
        const code = decodeURIComponent(new URL(link).searchParams.get("code"));
        const decoded = JSON.parse(Buffer.from(code.slice("nelvo-local:".length), "base64"));
        assert.equal(decoded.baseURL, "https://api.nelvo.com/api/v1");
        assert.equal(decoded.pairingToken.length, 97);

        const first = await enroll(decoded.pairingToken);
        assert.equal(first.status, 200);
        const { token: deviceToken } = await first.json();
        assert.equal((await enroll(decoded.pairingToken)).status, 401);

        const connection = connectionTo({ token: deviceToken });
        await connection.start();
        assert.equal(connection.state, signalR.HubConnectionState.Connected);
    });

    test("a scripted answer replaces every enrollment", async () => {
        perform(peer, { op: "enrollAnswer", answer: { status: 201, body: "{}" } });
        assert.equal((await enroll("anything")).status, 201);
        perform(peer, { op: "enrollAnswer", answer: null });
        assert.equal((await enroll("anything")).status, 401);
    });
});
