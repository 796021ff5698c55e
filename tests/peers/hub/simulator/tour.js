#!/usr/bin/env node
"use strict";
// The demo's scripted tour: the assistant's verbs through the simulator's page against a paired
// companion, each reply and each change on disk held against what it must be. Prints one line per
// step and exits 0 only if every step gave the expected reply.
//   tour.js PAGE_URL FOLDER_PATH FOLDER_NAME

const crypto = require("node:crypto");
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const { call } = require("./client");

const [page, folderPath, folderName] = process.argv.slice(2);
// Long enough for a loaded machine; a step that needs longer has failed.
const eventLimitMs = 60000;

function sha256(text) {
    return crypto.createHash("sha256").update(text).digest("hex");
}

// The page's events, kept so a step can wait for one that may already have come.
function followEvents() {
    const seen = [];
    const waiters = new Set();
    http.get(new URL("/api/events", page), (response) => {
        let buffer = "";
        response.setEncoding("utf8");
        response.on("data", (chunk) => {
            buffer += chunk;
            let end;
            while ((end = buffer.indexOf("\n\n")) >= 0) {
                const block = buffer.slice(0, end);
                buffer = buffer.slice(end + 2);
                if (!block.startsWith("data: ")) continue;
                const event = JSON.parse(block.slice(6));
                seen.push(event);
                for (const waiter of waiters) waiter(event);
            }
        });
    }).on("error", (error) => fail("events", error.message));
    return {
        mark: () => seen.length,
        // The first event from `since` on that `test` accepts.
        waitFor(test, since, what) {
            const earlier = seen.slice(since).find(test);
            if (earlier) return Promise.resolve(earlier);
            return new Promise((resolve, reject) => {
                const timer = setTimeout(() => {
                    waiters.delete(check);
                    reject(new Error(`no ${what} within ${eventLimitMs / 1000} s`));
                }, eventLimitMs);
                const check = (event) => {
                    if (!test(event)) return;
                    clearTimeout(timer);
                    waiters.delete(check);
                    resolve(event);
                };
                waiters.add(check);
            });
        },
    };
}

let failures = 0;
let number = 0;

function fail(step, why) {
    failures += 1;
    console.log(`FAIL ${step}: ${why}`);
}

async function step(description, action) {
    number += 1;
    const label = `${number} - ${description}`;
    try {
        await action();
        console.log(`ok ${label}`);
    } catch (error) {
        fail(label, error.message);
    }
}

function expect(condition, why) {
    if (!condition) throw new Error(why);
}

function succeeded(outcome) {
    expect(!outcome.refused, outcome.refused);
    expect(outcome.reply.success, `the reply failed with ${outcome.reply.error}`);
    return outcome.reply.result;
}

function failedWith(outcome, code) {
    expect(!outcome.refused, outcome.refused);
    expect(!outcome.reply.success && outcome.reply.error === code,
        `expected the error ${code}, got ${JSON.stringify(outcome.reply)}`);
}

async function main() {
    const events = followEvents();
    const folder = folderName;
    const onDisk = (name) => fs.readFileSync(path.join(folderPath, name), "utf8");

    await step("the companion connects and reports the demo folder at Full access", async () => {
        await call(page, "await", { folder, seconds: eventLimitMs / 1000 });
    });
    // Every later step needs the connected companion.
    if (failures) return finish();

    await step("list shows the demo folder's entries", async () => {
        const { entries } = succeeded(await call(page, "list", { folder, path: "" }));
        const names = entries.map((e) => e.name + (e.directory ? "/" : "")).sort();
        for (const name of ["README.txt", "notes/"]) expect(names.includes(name), `no ${name} in ${names}`);
    });

    let readmeVersion;
    await step("read returns the file's content and version", async () => {
        const outcome = await call(page, "read", { folder, path: "README.txt" });
        const result = succeeded(outcome);
        expect(outcome.content === onDisk("README.txt"), "the content differs from the file");
        expect(result.version === sha256(onDisk("README.txt")), "the version is not the file's SHA-256");
        readmeVersion = result.version;
    });

    await step("write creates a new file", async () => {
        const text = "Written by the assistant.\n";
        const result = succeeded(await call(page, "write",
            { folder, path: "notes/todo.txt", text, expectedVersion: "missing" }));
        expect(result.saved && result.version === sha256(text), "not saved with the content's version");
        expect(onDisk("notes/todo.txt") === text, "the file on disk differs");
    });

    await step("write against a stale version is refused and changes nothing", async () => {
        const before = onDisk("README.txt");
        failedWith(await call(page, "write",
            { folder, path: "README.txt", text: "stale", expectedVersion: "missing" }), "conflict");
        expect(onDisk("README.txt") === before, "the file changed");
    });

    await step("write against the version read replaces the file", async () => {
        const text = "Replaced by the assistant.\n";
        succeeded(await call(page, "write",
            { folder, path: "README.txt", text, expectedVersion: readmeVersion }));
        expect(onDisk("README.txt") === text, "the file on disk differs");
    });

    await step("a shell command runs in the folder at Full access", async () => {
        const result = succeeded(await call(page, "run", { folder, command: "ls; echo made > by-command.txt" }));
        expect(result.exitCode === 0, `exit code ${result.exitCode}: ${result.stderr}`);
        expect(result.stdout.includes("README.txt"), "ls did not list the folder");
        expect(onDisk("by-command.txt") === "made\n", "the command's file is not in the folder");
    });

    await step("a shell command cannot reach the network", async () => {
        const result = succeeded(await call(page, "run", { folder, command: "curl -sS https://api.nelvo.com/" }));
        expect(result.exitCode !== 0, "curl reached the network");
    });

    await step("cancel stops a running command", async () => {
        const since = events.mark();
        // Settled either way, so a failure here is reported by this step, not by the process.
        const running = call(page, "run", { folder, command: "sleep 60" }).catch((error) => error);
        const accepted = await events.waitFor((e) => e.kind === "accepted", since, "Accept");
        await call(page, "cancel", { id: accepted.id });
        const outcome = await running;
        if (outcome instanceof Error) throw outcome;
        failedWith(outcome, "cancelled");
    });

    await step("pause: the device reports it and takes no command on", async () => {
        const since = events.mark();
        await call(page, "pause", {});
        await events.waitFor((e) => e.kind === "report" && e.paused === true, since, "report of the pause");
        const outcome = await call(page, "list", { folder, path: "" });
        expect(outcome.refused, `a paused device answered: ${JSON.stringify(outcome.reply)}`);
    });

    await step("resume: commands are taken on again", async () => {
        const since = events.mark();
        await call(page, "resume", {});
        await events.waitFor((e) => e.kind === "report" && e.paused === false, since, "report of the resume");
        succeeded(await call(page, "list", { folder, path: "" }));
    });

    finish();
}

function finish() {
    console.log(failures === 0 ? `tour: all ${number} steps as expected` : `tour: ${failures} of ${number} steps failed`);
    process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
    console.log(`FAIL tour: ${error.message}`);
    process.exit(1);
});
