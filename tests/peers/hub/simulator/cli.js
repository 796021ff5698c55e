#!/usr/bin/env node
"use strict";
// The assistant's verbs on the command line; prints each answer as JSON.
//   cli.js [--page URL] state | link | list [FOLDER [PATH]] | read FOLDER PATH
//          | write FOLDER PATH TEXT [--expect VERSION] | run FOLDER COMMAND… | cancel [ID]
//          | pause | resume | await FOLDER [SECONDS]
// FOLDER is an approved folder's name or id ("" when there is only one); a write without --expect
// creates a new file (the expected version "missing").

const { call } = require("./client");

const usage = "usage: cli.js [--page URL] state | link | list [FOLDER [PATH]] | read FOLDER PATH | " +
    "write FOLDER PATH TEXT [--expect VERSION] | run FOLDER COMMAND… | cancel [ID] | pause | resume | " +
    "await FOLDER [SECONDS]";

function request(argv) {
    const [verb, ...rest] = argv;
    const expectAt = rest.indexOf("--expect");
    const expectedVersion = expectAt >= 0 ? rest.splice(expectAt, 2)[1] : "missing";
    const [folder = "", path = ""] = rest;
    switch (verb) {
        case "state": return [verb, undefined];
        case "link": case "pause": case "resume": return [verb, {}];
        case "list": return [verb, { folder, path }];
        case "read": if (rest.length === 2) return [verb, { folder, path }]; break;
        case "write": if (rest.length === 3) return [verb, { folder, path, text: rest[2], expectedVersion }]; break;
        case "run": if (rest.length >= 2) return [verb, { folder, command: rest.slice(1).join(" ") }]; break;
        case "cancel": return [verb, { id: rest[0] }];
        case "await": return [verb, { folder, seconds: Number(rest[1] ?? 60) }];
    }
    return null;
}

async function main() {
    const argv = process.argv.slice(2);
    let page = process.env.NELVO_DEMO_PAGE ?? "http://127.0.0.1:8765/";
    if (argv[0] === "--page") page = argv.splice(0, 2)[1];
    const parsed = request(argv);
    if (!parsed) {
        process.stderr.write(usage + "\n");
        process.exit(2);
    }
    const answer = await call(page, ...parsed);
    process.stdout.write(JSON.stringify(answer, null, 2) + "\n");
    if (answer.refused || answer.reply?.success === false) process.exit(1);
}

main().catch((error) => {
    process.stderr.write(`${error.message}\n`);
    process.exit(1);
});
