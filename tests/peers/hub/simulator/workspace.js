"use strict";
// A small workspace on top of the hub peer: it hands out pairing links, enrolls the device that
// brings one, and plays the assistant's side of file commands (list, read, write, run, cancel),
// with file contents going through the blob peer. Everything it sees is also an event, so a page
// or a terminal can show each step.

const crypto = require("node:crypto");
const { EventEmitter } = require("node:events");

// How long a command may wait to be taken on, by default. The device refuses silently (paused,
// busy, a folder it does not know), so no Accept within this time is the only answer there is.
const defaultAcceptLimitMs = 15000;
const commandLifetimeMs = 60000;
// A shell command may run for 120 s after it starts; a reply later than this is not coming.
const replyLimitMs = 180000;

function upperUuid() {
    return crypto.randomUUID().toUpperCase();
}

// Internet date-time without fractional seconds, as the device parses it.
function timestamp(milliseconds) {
    return new Date(milliseconds).toISOString().replace(/\.\d{3}Z$/, "Z");
}

function sha256(buffer) {
    return crypto.createHash("sha256").update(buffer).digest("hex");
}

class Workspace extends EventEmitter {
    // peer: a HubPeer (its hub path must be the base URL's path plus "/localDevice/ws");
    // blob: a BlobControl; baseUrl: the API base the pairing code names.
    constructor({ peer, blob, baseUrl, storageHost = "nelvoaccount.blob.core.windows.net",
        acceptLimitMs = defaultAcceptLimitMs }) {
        super();
        this.acceptLimitMs = acceptLimitMs;
        this.peer = peer;
        this.blob = blob;
        this.baseUrl = baseUrl;
        this.storageHost = storageHost;
        this.device = { paired: false, report: null };
        this._pending = new Map(); // command id -> { accepted, settle }
        this._history = [];
        // The device token enrollment hands out, fresh for each run.
        peer.configure({ token: crypto.randomBytes(32).toString("base64url") });
        peer.script.set("Report", [{ result: { rotateCredential: false, queued: [] } }]);
        for (const method of ["Accept", "Progress", "Complete"])
            peer.script.set(method, [{ result: true }]);
        peer.script.set("Unpair", [{ void: true }]);
        peer.on("invocation", (entry) => this._invoked(entry));
    }

    // Every event so far, oldest first (a page that opens late shows them all).
    get history() {
        return [...this._history];
    }

    _event(kind, details = {}) {
        const event = { at: new Date().toISOString(), kind, ...details };
        this._history.push(event);
        if (this._history.length > 500) this._history.shift();
        this.emit("event", event);
    }

    // A connection link with a fresh one-time pairing code, enrolled by the hub peer's endpoint.
    newPairingLink(scheme = "nelvo-local") {
        this._event("link", { note: "a new pairing link was made" });
        return this.peer.enrollment.pairingLink(this.baseUrl, scheme).link;
    }

    state() {
        const report = this.device.report;
        return {
            paired: this.device.paired,
            online: this.peer.openConnections().length > 0,
            name: report?.name ?? null,
            paused: report?.paused ?? null,
            folders: report?.folders ?? [],
            inFlight: [...this._pending.keys()],
        };
    }

    _invoked({ target, arguments: args }) {
        const first = args?.[0];
        switch (target) {
            case "Report":
                // Only an enrolled device gets through to the hub.
                if (!this.device.paired) this._event("paired", { note: "the device enrolled and connected" });
                this.device = { paired: true, report: first };
                return this._event("report", {
                    paused: first?.paused,
                    folders: (first?.folders ?? []).map(({ name, writable, commandsAllowed }) =>
                        ({ name, writable, commandsAllowed })),
                });
            case "Accept":
                this._pending.get(String(first).toUpperCase())?.accepted();
                return this._event("accepted", { id: first });
            case "Progress":
                return this._event("progress", { id: first });
            case "Complete": {
                const id = String(first?.id).toUpperCase();
                this._event("completed", { id: first?.id, reply: first });
                return this._pending.get(id)?.settle({ reply: first });
            }
            case "Unpair":
                this.device = { paired: false, report: null };
                this.peer.configure({ token: crypto.randomBytes(32).toString("base64url") });
                return this._event("unpaired", { note: "the device disconnected itself" });
            default:
                return this._event("invoked", { target });
        }
    }

    // Resolves with the folder once the device reports it with commands allowed (Full access and a
    // passed self-test); rejects after `limitMs`, saying what the device reported last.
    awaitFullAccess(name, limitMs) {
        const ready = () => (this.device.report?.folders ?? [])
            .find((f) => f.name === name && f.commandsAllowed && f.writable);
        return new Promise((resolve, reject) => {
            const check = () => {
                const found = ready();
                if (!found) return;
                clearTimeout(timer);
                this.off("event", check);
                resolve(found);
            };
            const timer = setTimeout(() => {
                this.off("event", check);
                const state = this.state();
                const seen = state.folders.map((f) =>
                    `${f.name} (${f.commandsAllowed ? "full" : f.writable ? "edit" : "view"})`).join(", ");
                reject(new Error(`no report of "${name}" at Full access within ${limitMs / 1000} s ` +
                    `(device ${state.online ? "online" : "not connected"}; folders reported: ${seen || "none"})`));
            }, limitMs);
            this.on("event", check);
            check();
        });
    }

    // The folder named by id or by display name, from the device's last report.
    folder(nameOrId) {
        const folders = this.device.report?.folders ?? [];
        const wanted = String(nameOrId ?? "");
        const found = folders.find((f) => f.id.toUpperCase() === wanted.toUpperCase()) ??
            folders.find((f) => f.name === wanted) ?? (wanted === "" && folders.length === 1 ? folders[0] : null);
        if (!found) throw new Error(`no approved folder "${wanted}" (the device reports: ${folders.map((f) => f.name).join(", ") || "none"})`);
        return found;
    }

    list(folder, path = "") {
        return this._send({ operation: "list", folder, path });
    }

    async read(folder, path) {
        const blobName = `read-${upperUuid()}`;
        const uploadUrl = await this.blob.sas(this.storageHost, blobName, "cw");
        const outcome = await this._send({ operation: "read", folder, path, uploadUrl });
        if (outcome.reply?.success) outcome.content = await this.blob.get(this.storageHost, blobName);
        return outcome;
    }

    // Writes `text` if the file still has `expectedVersion` (a SHA-256, or "missing" for a new file).
    async write(folder, path, text, expectedVersion) {
        const content = Buffer.from(text, "utf8");
        const blobName = `write-${upperUuid()}`;
        await this.blob.put(this.storageHost, blobName, content);
        const contentUrl = await this.blob.sas(this.storageHost, blobName, "r");
        return this._send({
            operation: "write", folder, path, expectedVersion, contentUrl,
            contentSizeBytes: content.length, contentSha256: sha256(content),
        });
    }

    run(folder, command) {
        return this._send({ operation: "command", folder, path: "", command });
    }

    // Asks the device to stop a command: the given one, or else every one in flight.
    cancel(id) {
        const ids = id ? [String(id).toUpperCase()] : [...this._pending.keys()];
        for (const each of ids) {
            this.peer.openConnections().forEach((connection) => connection.push("Cancel", [each]));
            this._event("cancel", { id: each });
        }
        return { cancelled: ids };
    }

    // Sends one command and resolves with { command, reply } once it completes, or with
    // { command, refused } when the device does not take it on.
    _send({ folder, ...fields }) {
        const open = this.peer.openConnections();
        if (open.length === 0) throw new Error("the device is not connected");
        const target = this.folder(folder);
        const command = {
            id: upperUuid(),
            threadId: upperUuid(),
            folderId: target.id,
            ...fields,
            expiresAt: timestamp(Date.now() + commandLifetimeMs),
        };
        for (const key of Object.keys(command)) if (command[key] === undefined) delete command[key];
        return new Promise((resolve) => {
            const finish = (outcome) => {
                clearTimeout(acceptTimer);
                clearTimeout(replyTimer);
                this._pending.delete(command.id);
                resolve({ command: this._shown(command), ...outcome });
            };
            const acceptTimer = setTimeout(() => {
                const refused = "the device did not take the command on (paused, busy or not approved)";
                this._event("refused", { id: command.id, note: refused });
                finish({ refused });
            }, this.acceptLimitMs);
            const replyTimer = setTimeout(() => {
                const refused = `no reply within ${replyLimitMs / 1000} s`;
                this._event("refused", { id: command.id, note: refused });
                finish({ refused });
            }, replyLimitMs);
            this._pending.set(command.id, {
                accepted: () => clearTimeout(acceptTimer),
                settle: finish,
            });
            this._event("sent", { command: this._shown(command) });
            open[open.length - 1].push("Command", [command]);
        });
    }

    // A command as the page shows it: the signed blob links are credentials, so they stay out.
    _shown(command) {
        const { contentUrl, uploadUrl, ...rest } = command;
        return { ...rest, ...(contentUrl && { contentUrl: "(signed link)" }), ...(uploadUrl && { uploadUrl: "(signed link)" }) };
    }
}

module.exports = { Workspace, timestamp, sha256 };
