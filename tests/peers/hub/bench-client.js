#!/usr/bin/env node
"use strict";
// The reference for the hub round-trip benchmark: the official client invokes "Progress" on the
// hub at URL, one call after the other, and prints the round trips' median and p99 in microseconds.
//   bench-client.js URL TOKEN WARMUP COUNT

const signalR = require("@microsoft/signalr");
const { tokenHeader } = require("./hub-peer");

async function main() {
    const [url, token, warmup, count] = process.argv.slice(2);
    const connection = new signalR.HubConnectionBuilder()
        .withUrl(url, {
            headers: { [tokenHeader]: token },
            transport: signalR.HttpTransportType.WebSockets,
        })
        .configureLogging(signalR.LogLevel.None)
        .build();
    await connection.start();
    const id = "00000000-0000-4000-8000-000000000000";
    for (let i = 0; i < Number(warmup); i++) await connection.invoke("Progress", id);
    const micros = [];
    for (let i = 0; i < Number(count); i++) {
        const start = process.hrtime.bigint();
        await connection.invoke("Progress", id);
        micros.push(Number(process.hrtime.bigint() - start) / 1000);
    }
    await connection.stop();
    micros.sort((a, b) => a - b);
    const at = (q) => micros[Math.min(micros.length - 1, Math.floor(q * micros.length))];
    process.stdout.write(JSON.stringify({ median: at(0.5), p99: at(0.99) }) + "\n");
}

main().catch((error) => {
    process.stderr.write(`bench client: ${error.message}\n`);
    process.exit(1);
});
