"use strict";
// The workspace simulator against a device made of the official SignalR client: the links it hands
// out, the one-time enrollment, a command's round trip, a silent refusal, and what its page lets in.

const assert = require("node:assert/strict");
const http = require("node:http");
const { after, before, describe, test } = require("node:test");
const signalR = require("@microsoft/signalr");
const { HubPeer, tokenHeader } = require("../hub-peer");
const { createPage } = require("./page");
const { Workspace } = require("./workspace");

const baseUrl = "https://api.nelvo.com/api/v1";
let peer;
let workspace;
let origin;
let page;
let pagePort;
const blobs = new Map();
// Blob contents stay in memory here; the demo uses the blob peer.
const blob = {
    sas: async (host, name, permissions) => `https://${host}/transfers/${name}?sp=${permissions}&sig=x`,
    put: async (host, name, content) => blobs.set(name, content),
    get: async (host, name) => String(blobs.get(name) ?? ""),
};

function codeOf(link) {
    const url = new URL(link);
    const text = url.searchParams.get("code");
    return { url, text, code: JSON.parse(Buffer.from(text.slice("nelvo-local:".length), "base64")) };
}

function enroll(pairingToken) {
    const headers = pairingToken === undefined ? {} : { [tokenHeader]: pairingToken };
    return fetch(`${origin}/api/v1/localDevice/enroll`, { method: "POST", headers });
}

// A device that takes on every command and answers it with `answer(command)`.
async function connectDevice(token, answer) {
    const connection = new signalR.HubConnectionBuilder()
        .withUrl(`${origin}/api/v1/localDevice/ws`, {
            headers: { [tokenHeader]: token },
            transport: signalR.HttpTransportType.WebSockets,
        })
        .configureLogging(signalR.LogLevel.None)
        .build();
    connection.on("Command", async (command) => {
        if (!answer) return;
        await connection.invoke("Accept", command.id);
        await connection.invoke("Complete", answer(command));
    });
    await connection.start();
    const folder = { id: "6F1C5A8E-1B54-4F4B-9E37-2C6A0F0A1D11", name: "Demo", writable: true, commandsAllowed: true };
    await connection.invoke("Report", { protocolVersion: 2, name: "test", folders: [folder], paused: false });
    return connection;
}

before(async () => {
    peer = new HubPeer({ path: "/api/v1/localDevice/ws" });
    workspace = new Workspace({ peer, blob, baseUrl, acceptLimitMs: 300 });
    origin = `http://127.0.0.1:${await peer.listen()}`;
    const hosts = new Set();
    page = createPage({ workspace, hosts });
    await new Promise((resolve) => page.listen(0, "127.0.0.1", resolve));
    pagePort = page.address().port;
    hosts.add(`127.0.0.1:${pagePort}`);
});

after(async () => {
    await peer.close();
    page.close();
});

describe("pairing", () => {
    test("a link carries one code: the prefix, padded standard Base64 of the base URL and a 97-character token", () => {
        const { url, text, code } = codeOf(workspace.newPairingLink());
        assert.equal(url.protocol, "nelvo-local:");
        assert.equal(url.host, "pair");
        assert.deepEqual([...url.searchParams.keys()], ["code"]);
        assert.match(text, /^nelvo-local:[A-Za-z0-9+/]+=*$/);
        assert.equal((text.length - "nelvo-local:".length) % 4, 0);
        assert.deepEqual(Object.keys(code).sort(), ["baseURL", "pairingToken"]);
        assert.equal(code.baseURL, baseUrl);
        assert.equal(code.pairingToken.length, 97);
    });

    test("a pairing code enrolls once, and the device it enrolls counts as paired once it reports", async () => {
        const { pairingToken } = codeOf(workspace.newPairingLink()).code;
        assert.equal((await enroll(undefined)).status, 401);
        assert.equal((await enroll("x".repeat(97))).status, 401);
        const answer = await enroll(pairingToken);
        assert.equal(answer.status, 200);
        const { token } = await answer.json();
        assert.equal((await enroll(pairingToken)).status, 401);
        assert.equal(workspace.state().paired, false);
        assert.throws(() => workspace.list("Demo", ""), /not connected/, "nothing is sent without a device");
        const device = await connectDevice(token, null);
        assert.equal(workspace.state().paired, true);
        await device.stop();
    });
});

describe("commands", () => {
    let token;
    before(async () => {
        const { pairingToken } = codeOf(workspace.newPairingLink()).code;
        token = (await (await enroll(pairingToken)).json()).token;
    });

    test("a write goes out with its content's size, digest and link, and its reply comes back", async () => {
        let received;
        const device = await connectDevice(token, (command) => {
            received = command;
            return { id: command.id, success: true, result: { version: "v", sizeBytes: 5, saved: true } };
        });
        try {
            assert.throws(() => workspace.list("Elsewhere", ""), /no approved folder "Elsewhere"/);
            const outcome = await workspace.write("Demo", "notes.txt", "hello", "missing");
            assert.equal(outcome.reply.success, true);
            assert.equal(outcome.command.contentUrl, "(signed link)", "signed links are not shown");
            assert.equal(received.operation, "write");
            assert.equal(received.folderId, "6F1C5A8E-1B54-4F4B-9E37-2C6A0F0A1D11");
            assert.equal(received.expectedVersion, "missing");
            assert.equal(received.contentSizeBytes, 5);
            assert.equal(received.contentSha256,
                "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824");
            assert.match(received.contentUrl, /sp=r&/);
            assert.match(received.expiresAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
            assert.match(received.id, /^[0-9A-F-]{36}$/);
        } finally {
            await device.stop();
        }
    });

    test("a command the device does not take on is reported as refused", async () => {
        const device = await connectDevice(token, null);
        try {
            const outcome = await workspace.list("Demo", "");
            assert.match(outcome.refused, /did not take the command on/);
            assert.deepEqual(workspace.state().inFlight, []);
        } finally {
            await device.stop();
        }
    });
});

describe("page", () => {
    function ask({ host, type, body = "{}" }) {
        return new Promise((resolve, reject) => {
            const headers = { Host: host ?? `127.0.0.1:${pagePort}` };
            if (type) headers["Content-Type"] = type;
            const request = http.request({ port: pagePort, method: "POST", path: "/api/link", headers }, (r) => {
                r.resume();
                r.on("end", () => resolve(r.statusCode));
            });
            request.on("error", reject);
            request.end(body);
        });
    }

    test("a verb needs the page's own host name and a JSON body", async () => {
        assert.equal(await ask({ type: "application/json" }), 200);
        assert.equal(await ask({ host: "attacker.example:80", type: "application/json" }), 421);
        assert.equal(await ask({ type: "text/plain" }), 415);
        assert.equal(await ask({ type: "application/x-www-form-urlencoded" }), 415);
    });
});
