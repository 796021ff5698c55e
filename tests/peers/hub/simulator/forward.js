#!/usr/bin/env node
"use strict";
// Makes the simulator's page, which listens inside a private network, reachable on this machine's
// loopback: every connection to 127.0.0.1:PORT is joined to the page's socket file.
//   forward.js PORT SOCKET   prints "ready" once it listens; exits 3 when the port is taken

const net = require("node:net");

const [port, socketPath] = process.argv.slice(2);
const server = net.createServer((client) => {
    const page = net.connect(socketPath);
    client.pipe(page).pipe(client);
    const end = () => { client.destroy(); page.destroy(); };
    client.on("error", end);
    page.on("error", end);
});
server.on("error", (error) => {
    if (error.code === "EADDRINUSE") process.stderr.write(`port ${port} on 127.0.0.1 is in use\n`);
    else process.stderr.write(`cannot listen on 127.0.0.1:${port}: ${error.message}\n`);
    process.exit(3);
});
server.listen(Number(port), "127.0.0.1", () => process.stdout.write("ready\n"));
for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) process.on(signal, () => process.exit(0));
