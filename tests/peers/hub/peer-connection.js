"use strict";
// One hub connection on the peer: the handshake, pings, the receive limit, invocations and the
// ways a server can end or abandon a connection.

const { JsonHubProtocol, MessageType } = require("@microsoft/signalr");
const { completionFor } = require("./replies");

const protocol = new JsonHubProtocol();
const recordSeparator = "\x1e";

// ASP.NET's close error without and with detailed errors.
function receiveLimitError(limit, detailed) {
    const base = "Connection closed with an error.";
    if (!detailed) return base;
    return (
        `${base} InvalidDataException: The maximum message size of ${limit}B was exceeded. ` +
        "The message size can be configured in AddHubOptions."
    );
}

class PeerConnection {
    // `peer` holds the settings, the reply script and the log this connection writes to.
    constructor(peer, socket, connectionId) {
        this.peer = peer;
        this.socket = socket;
        this.id = connectionId;
        this.state = "handshaking";
        this.handshake = null;
        this.pingsReceived = 0;
        this.closeReceived = null;
        this.closedBy = null;
        this._buffer = "";
        this._silent = false;
        this._pingTimer = null;

        socket.on("message", (data, isBinary) => this._receive(data, isBinary));
        socket.on("close", (code) => this._ended(`socket closed (${code})`));
        socket.on("error", () => this._ended("socket error"));
    }

    get open() {
        return this.state === "connected";
    }

    // Sends a server-to-client invocation (no invocation id: the client sends nothing back).
    push(target, args) {
        this._sendMessage({ type: MessageType.Invocation, target, arguments: args });
    }

    // Sends raw text frames as they are, for split or bundled records and garbage.
    sendFrames(frames) {
        for (const frame of frames) this.socket.send(frame);
    }

    // A Close message, then the WebSocket close, as a hub does when it ends a connection.
    close(error, allowReconnect) {
        const message = { type: MessageType.Close };
        if (error !== undefined) message.error = error;
        if (allowReconnect !== undefined) message.allowReconnect = allowReconnect;
        this._sendMessage(message);
        this.closedBy = "server";
        this.socket.close(1000);
        this._stopPings();
    }

    // Gone without a word: the TCP connection is cut.
    drop() {
        this.closedBy = "drop";
        this.socket.terminate();
        this._stopPings();
    }

    // Keeps the TCP connection but sends nothing more, not even pings.
    silence() {
        this._silent = true;
        this._stopPings();
    }

    // Half-open: neither reads nor writes any more, as if the server host vanished.
    freeze() {
        this.silence();
        this.socket._socket?.pause();
    }

    _sendMessage(message) {
        if (this._silent || this.socket.readyState !== this.socket.OPEN) return;
        this.socket.send(protocol.writeMessage(message));
    }

    _receive(data, isBinary) {
        if (this._silent) return;
        if (isBinary) {
            this._fail("Connection closed with an error.");
            return;
        }
        this._buffer += data.toString("utf8");
        let end;
        while (this.open || this.state === "handshaking") {
            end = this._buffer.indexOf(recordSeparator);
            if (end < 0) break;
            const record = this._buffer.slice(0, end);
            this._buffer = this._buffer.slice(end + 1);
            if (this.state === "handshaking") this._handshake(record);
            else if (!this._withinLimit(Buffer.byteLength(record))) return;
            else this._dispatch(record);
        }
        if (this.open) this._withinLimit(Buffer.byteLength(this._buffer));
    }

    _withinLimit(bytes) {
        const limit = this.peer.settings.maxReceiveBytes;
        if (bytes <= limit) return true;
        this.peer.log.closes.push({ connection: this.id, reason: "receive limit", bytes });
        this._fail(receiveLimitError(limit, this.peer.settings.detailedErrors));
        return false;
    }

    _fail(error) {
        this.state = "failing";
        this.close(error);
    }

    _handshake(record) {
        let request;
        try {
            request = JSON.parse(record);
        } catch {
            this._handshakeError("Handshake request is invalid.");
            return;
        }
        this.handshake = request;
        const scripted = this.peer.settings.handshake;
        if (scripted?.silent) {
            this.state = "awaiting handshake forever";
            return;
        }
        if (scripted?.error) return this._handshakeError(scripted.error);
        if (request.protocol !== "json")
            return this._handshakeError(`Requested protocol '${request.protocol}' is not available.`);
        if (request.version !== 1)
            return this._handshakeError(
                `The server does not support version ${request.version} of the 'json' protocol.`,
            );
        this.socket.send(JSON.stringify({}) + recordSeparator);
        this.state = "connected";
        this._startPings();
    }

    _handshakeError(error) {
        this.socket.send(JSON.stringify({ error }) + recordSeparator);
        this.state = "refused";
        this.closedBy = "server";
        this.socket.close(1000);
    }

    _dispatch(record) {
        let messages;
        try {
            messages = protocol.parseMessages(record + recordSeparator, null);
        } catch {
            this._fail("Connection closed with an error.");
            return;
        }
        for (const message of messages) this._handle(message);
    }

    _handle(message) {
        switch (message.type) {
            case MessageType.Invocation:
                return this._invoked(message);
            case MessageType.Ping:
                this.pingsReceived += 1;
                return;
            case MessageType.Close:
                this.closeReceived = { error: message.error ?? null };
                this.closedBy = "client";
                this.socket.close(1000);
                return;
            default:
                this.peer.log.others.push({ connection: this.id, message });
        }
    }

    _invoked(message) {
        const { target, invocationId } = message;
        const entry = {
            connection: this.id,
            target,
            arguments: message.arguments,
            invocationId: invocationId ?? null,
        };
        this.peer.logInvocation(entry);
        this.peer.emit("invocation", entry);
        const reply = this.peer.script.next(target);
        if (typeof reply.acceptToken === "string") this.peer.settings.token = reply.acceptToken;
        this.peer.invoked();
        const act = () => {
            if (reply.close) return this.close(reply.close.error, reply.close.allowReconnect);
            if (reply.drop) return this.drop();
            // A send without an invocation id never gets a completion.
            if (invocationId === undefined) return;
            const completion = completionFor(reply, target, invocationId);
            if (completion) this._sendMessage(completion);
        };
        if (reply.delayMs) setTimeout(act, reply.delayMs);
        else act();
    }

    _startPings() {
        const interval = this.peer.settings.keepAliveMs;
        if (!interval) return;
        this._pingTimer = setInterval(() => this._sendMessage({ type: MessageType.Ping }), interval);
    }

    _stopPings() {
        clearInterval(this._pingTimer);
        this._pingTimer = null;
    }

    _ended(how) {
        this._stopPings();
        if (this.state !== "closed") this.peer.log.closes.push({ connection: this.id, reason: how });
        this.state = "closed";
    }

    describe() {
        return {
            id: this.id,
            state: this.state,
            handshake: this.handshake,
            pingsReceived: this.pingsReceived,
            closeReceived: this.closeReceived,
            closedBy: this.closedBy,
        };
    }
}

module.exports = { PeerConnection };
