#!/usr/bin/env node
"use strict";
// Loads the simulator's page in headless Chromium, presses "List" and prints the entries it shows;
// exits 0 only if every name given appears. Driven over the DevTools protocol.
//   browser-check.js PAGE_URL NAME…

const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const WebSocket = require("ws");

const [page, ...wanted] = process.argv.slice(2);
const limitMs = 90000;

// What runs in the page: wait for a folder to choose, press List, wait for the entries.
const inPage = `(async () => {
    const appear = (selector) => new Promise((resolve) => {
        const check = () => document.querySelector(selector);
        if (check()) return resolve(check());
        const observer = new MutationObserver(() => {
            if (check()) { observer.disconnect(); resolve(check()); }
        });
        observer.observe(document, { childList: true, subtree: true });
    });
    await appear("#folder option");
    document.getElementById("list").click();
    await appear("#entries li, #result .error");
    const error = document.querySelector("#result .error");
    if (error) return { error: error.textContent };
    return { entries: [...document.querySelectorAll("#entries li")].map((li) => li.textContent) };
})()`;

// Chromium starts helper processes (zygotes, renderers, its crash handler) that outlive the browser
// process and keep writing to the profile; it runs in a process group of its own, which is ended
// as a whole, and the profile is removed once nothing of the group is left.
function groupAlive(browser) {
    try {
        process.kill(-browser.pid, 0);
        return true;
    } catch {
        return false;
    }
}

function endBrowser(browser, signal) {
    try {
        process.kill(-browser.pid, signal);
    } catch {
        // already gone
    }
}

async function browserGone(browser) {
    endBrowser(browser, "SIGTERM");
    for (let tries = 0; groupAlive(browser) && tries < 50; ++tries)
        await new Promise((resolve) => setTimeout(resolve, 100));
    endBrowser(browser, "SIGKILL");
    // A killed helper that nobody has reaped yet still counts as alive: wait a bounded while.
    for (let tries = 0; groupAlive(browser) && tries < 250; ++tries)
        await new Promise((resolve) => setTimeout(resolve, 20));
}

function startBrowser(profile) {
    const browser = spawn("chromium", [
        "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
        `--user-data-dir=${profile}`, "--remote-debugging-port=0", "about:blank",
    ], { stdio: ["ignore", "ignore", "pipe"], detached: true });
    const endpoint = new Promise((resolve, reject) => {
        let text = "";
        browser.stderr.on("data", (chunk) => {
            text += chunk;
            const match = /DevTools listening on (ws:\/\/\S+)/.exec(text);
            if (match) resolve(match[1]);
        });
        browser.on("exit", (code) => reject(new Error(`chromium ended (${code}): ${text.slice(-400)}`)));
        browser.on("error", reject);
    });
    return { browser, endpoint };
}

// One DevTools session: send(method, params) resolves with the result; on(event) resolves once.
function devtools(url) {
    const socket = new WebSocket(url, { perMessageDeflate: false });
    let next = 0;
    const pending = new Map();
    const listeners = new Map();
    socket.on("message", (data) => {
        const message = JSON.parse(data);
        if (message.id !== undefined) {
            const { resolve, reject } = pending.get(message.id);
            pending.delete(message.id);
            if (message.error) reject(new Error(message.error.message));
            else resolve(message.result);
        } else if (listeners.has(message.method)) {
            listeners.get(message.method)(message.params);
            listeners.delete(message.method);
        }
    });
    return {
        opened: new Promise((resolve, reject) => socket.on("open", resolve).on("error", reject)),
        send: (method, params = {}, sessionId) => new Promise((resolve, reject) => {
            const id = ++next;
            pending.set(id, { resolve, reject });
            socket.send(JSON.stringify({ id, method, params, ...(sessionId && { sessionId }) }));
        }),
        once: (method) => new Promise((resolve) => listeners.set(method, resolve)),
        close: () => socket.close(),
    };
}

async function main() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "nelvo-browser-"));
    const { browser, endpoint } = startBrowser(profile);
    const timer = setTimeout(() => {
        console.log(`FAIL browser: no answer within ${limitMs / 1000} s`);
        endBrowser(browser, "SIGKILL");
        process.exit(1);
    }, limitMs);
    try {
        const session = devtools(await endpoint);
        await session.opened;
        const { targetId } = await session.send("Target.createTarget", { url: "about:blank" });
        const { sessionId } = await session.send("Target.attachToTarget", { targetId, flatten: true });
        await session.send("Page.enable", {}, sessionId);
        const loaded = session.once("Page.loadEventFired");
        await session.send("Page.navigate", { url: page }, sessionId);
        await loaded;
        const { result, exceptionDetails } = await session.send("Runtime.evaluate",
            { expression: inPage, awaitPromise: true, returnByValue: true }, sessionId);
        if (exceptionDetails) throw new Error(exceptionDetails.text);
        const shown = result.value;
        if (shown.error) throw new Error(`the page showed: ${shown.error}`);
        const missing = wanted.filter((name) => !shown.entries.includes(name));
        if (missing.length) throw new Error(`the list shows ${shown.entries.join(", ")}; missing ${missing.join(", ")}`);
        console.log(`ok - the page in Chromium lists ${shown.entries.join(", ")}`);
        session.close();
    } finally {
        clearTimeout(timer);
        await browserGone(browser);
        fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    }
}

main().catch((error) => {
    console.log(`FAIL browser: ${error.message}`);
    process.exit(1);
});
