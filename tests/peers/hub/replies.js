"use strict";
// What the peer answers to one invocation, in the forms an ASP.NET Core hub uses.

const { MessageType } = require("@microsoft/signalr");

// The error texts ASP.NET Core SignalR puts into a completion (detailed errors off).
const aspNetErrors = {
    hubException: (method, message) =>
        `An unexpected error occurred invoking '${method}' on the server. HubException: ${message}`,
    unknownMethod: (method) => `Unknown hub method '${method}'`,
    bindingFailure: (method) => `Failed to invoke '${method}' due to an error on the server.`,
};

// Turns a scripted reply into the completion to send, or null when the reply sends none.
//   { result: value }          completion carrying the value
//   { void: true }             completion with neither result nor error
//   { error: "text" }          completion with exactly this error text
//   { hubException: "text" }   the text of a HubException thrown by the hub method
//   { unknownMethod: true }    the method does not exist on the hub
//   { bindingFailure: true }   the arguments could not be bound
//   { noReply: true }          nothing (also what a fire-and-forget send gets)
// `close` and `drop` replies end the connection instead; the connection handles them. Any reply
// may carry `acceptToken`: from then on the peer accepts only that device token (a rotation).
function completionFor(reply, method, invocationId) {
    const base = { type: MessageType.Completion, invocationId };
    if ("result" in reply) return { ...base, result: reply.result };
    if (reply.void) return base;
    if (typeof reply.error === "string") return { ...base, error: reply.error };
    if (typeof reply.hubException === "string")
        return { ...base, error: aspNetErrors.hubException(method, reply.hubException) };
    if (reply.unknownMethod) return { ...base, error: aspNetErrors.unknownMethod(method) };
    if (reply.bindingFailure) return { ...base, error: aspNetErrors.bindingFailure(method) };
    return null;
}

// Replies per method: each invocation takes the next one; the last one stays for later calls.
class ReplyScript {
    constructor() {
        this._byMethod = new Map();
    }

    set(method, replies) {
        this._byMethod.set(method, [...replies]);
    }

    clear() {
        this._byMethod.clear();
    }

    // An unscripted method does not exist, as on a real hub.
    next(method) {
        const queue = this._byMethod.get(method);
        if (!queue || queue.length === 0) return { unknownMethod: true };
        return queue.length > 1 ? queue.shift() : queue[0];
    }
}

module.exports = { aspNetErrors, completionFor, ReplyScript };
