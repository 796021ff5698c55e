#!/usr/bin/env node
"use strict";
// Starts the hub peer and prints one line with its ports: {"hubPort":N,"controlPort":M}.
// Ends when its standard input closes, so a test that dies never leaves it running; with
// --keep-running (a peer the hermetic environment starts and stops) it ignores its input.
//   --host H --port P --control-port C --token T --path /localDevice/ws
//   --cert FILE --key FILE (TLS) --max-receive BYTES --keep-alive-ms MS --detailed-errors

const { HubPeer } = require("./hub-peer");
const { startControl } = require("./control");

function parseArguments(argv) {
    const options = { host: "127.0.0.1", port: 0, controlPort: 0 };
    const numbers = { "--port": "port", "--control-port": "controlPort",
        "--max-receive": "maxReceiveBytes", "--keep-alive-ms": "keepAliveMs" };
    const texts = { "--host": "host", "--token": "token", "--path": "path", "--cert": "cert",
        "--key": "key" };
    for (let i = 0; i < argv.length; i++) {
        const flag = argv[i];
        if (flag === "--detailed-errors") options.detailedErrors = true;
        else if (flag === "--keep-running") options.keepRunning = true;
        else if (flag in numbers) options[numbers[flag]] = Number(argv[++i]);
        else if (flag in texts) options[texts[flag]] = argv[++i];
        else throw new Error(`unknown argument ${flag}`);
    }
    return options;
}

async function main() {
    const options = parseArguments(process.argv.slice(2));
    const peer = new HubPeer(options);
    const hubPort = await peer.listen(options.port, options.host);
    const control = await startControl(peer, options.controlPort);
    process.stdout.write(JSON.stringify({ hubPort, controlPort: control.port }) + "\n");
    if (options.keepRunning) return;
    process.stdin.resume();
    process.stdin.on("end", () => process.exit(0));
    process.stdin.on("error", () => process.exit(0));
}

main().catch((error) => {
    process.stderr.write(`hub peer: ${error.message}\n`);
    process.exit(2);
});
