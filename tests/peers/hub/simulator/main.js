#!/usr/bin/env node
"use strict";
// Starts the workspace simulator: the hub (over TLS on the API host's address) with enrollment, and
// the page on loopback (and on a socket file, which a forwarder outside a private network can
// reach). Prints one line, {"page":URL}, once both listen. Ends on SIGTERM or SIGINT.
//   --hub-host A --hub-port P --cert FILE --key FILE   the hub (plain HTTP without --cert)
//   --base-url URL        the API base the pairing links name (https://api.nelvo.com/api/v1)
//   --blob A:P            the blob peer's control (127.0.0.1:7001)
//   --page-port P         the page on 127.0.0.1:P      --page-socket FILE   and on this socket
//   --link-file FILE      writes a first pairing link there (readable by its owner only)
//   --device PROGRAM      the companion, whose command line pauses and resumes it
//   --watch DIR           reports changes of the files in DIR as events
//   --accept-limit-ms MS  how long a command may wait to be taken on

const { execFile } = require("node:child_process");
const fs = require("node:fs");
const { HubPeer } = require("../hub-peer");
const { BlobControl } = require("./blob-control");
const { createPage } = require("./page");
const { Workspace } = require("./workspace");

function parseArguments(argv) {
    const options = {
        hubHost: "127.0.0.1", hubPort: 0, baseUrl: "https://api.nelvo.com/api/v1",
        blob: "127.0.0.1:7001", pagePort: 0,
    };
    const names = {
        "--hub-host": "hubHost", "--hub-port": "hubPort", "--cert": "cert", "--key": "key",
        "--base-url": "baseUrl", "--blob": "blob", "--page-port": "pagePort",
        "--page-socket": "pageSocket", "--link-file": "linkFile", "--device": "device", "--watch": "watch",
        "--accept-limit-ms": "acceptLimitMs",
    };
    for (let i = 0; i < argv.length; i++) {
        const name = names[argv[i]];
        if (!name || i + 1 >= argv.length) throw new Error(`unknown or incomplete argument ${argv[i]}`);
        options[name] = argv[++i];
    }
    options.hubPort = Number(options.hubPort);
    options.pagePort = Number(options.pagePort);
    return options;
}

// The companion's own switch, through its command line (never a shell).
function deviceSwitch(program) {
    const run = (verb) => new Promise((resolve, reject) => {
        execFile(program, [verb], { timeout: 30000 }, (error, stdout, stderr) => {
            if (error) reject(new Error((stderr || stdout || error.message).trim()));
            else resolve({ done: verb, output: stdout.trim() });
        });
    });
    return { pause: () => run("pause"), resume: () => run("resume") };
}

// File changes in the folder, by name only: what the assistant's commands did on disk.
function watchFolder(workspace, folder) {
    fs.watch(folder, { recursive: true }, (change, name) => {
        workspace._event("file", { change, name: String(name) });
    }).on("error", () => {});
}

function listen(server, ...where) {
    return new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(...where, () => resolve(server.address()));
    });
}

async function main() {
    const options = parseArguments(process.argv.slice(2));
    const hubPath = `${new URL(options.baseUrl).pathname}/localDevice/ws`;
    const peer = new HubPeer({ path: hubPath, cert: options.cert, key: options.key, keepAliveMs: 15000 });
    const workspace = new Workspace({
        peer, blob: new BlobControl(options.blob), baseUrl: options.baseUrl,
        ...(options.acceptLimitMs && { acceptLimitMs: Number(options.acceptLimitMs) }),
    });
    await peer.listen(options.hubPort, options.hubHost);

    if (options.watch) watchFolder(workspace, options.watch);
    const device = options.device ? deviceSwitch(options.device) : undefined;
    // The page answers to its own names only, known once it listens.
    const hosts = new Set();
    const page = () => createPage({ workspace, hosts, device });
    const { port } = await listen(page(), options.pagePort, "127.0.0.1");
    hosts.add(`127.0.0.1:${port}`).add(`localhost:${port}`);
    if (options.pageSocket) {
        fs.rmSync(options.pageSocket, { force: true });
        await listen(page(), options.pageSocket);
    }
    if (options.linkFile)
        fs.writeFileSync(options.linkFile, workspace.newPairingLink() + "\n", { mode: 0o600 });
    process.stdout.write(JSON.stringify({ page: `http://127.0.0.1:${port}/` }) + "\n");
}

for (const signal of ["SIGTERM", "SIGINT"]) process.on(signal, () => process.exit(0));
main().catch((error) => {
    process.stderr.write(`workspace simulator: ${error.message}\n`);
    process.exit(2);
});
