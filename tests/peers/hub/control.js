"use strict";
// The peer's control port on loopback: one JSON request per line, one JSON answer per line.
//   {"op":"configure", ...settings}             change settings (see hub-peer.js)
//   {"op":"script","method":M,"replies":[...]}  replies for M (see replies.js)
//   {"op":"push","target":T,"arguments":[...]}  invoke T on every open connection
//   {"op":"send","frames":["..."]}              raw text frames to the newest open connection
//   {"op":"close","error":E,"allowReconnect":B} Close message to every open connection
//   {"op":"drop"} / {"op":"silence"} / {"op":"freeze"}  cut / mute / half-open every open connection
//   {"op":"state"}                              connections and the log of what was received
//   {"op":"reset"}                              settings, script and log back to the start
//   {"op":"pairingLink","baseURL":U}            a link with a one-time pairing code for U
//   {"op":"enrollAnswer","answer":A}            {status, body, location} answers enrollment; null ends
//   {"op":"enrollments"}                        the enrollment requests received
//   {"op":"restart","downMs":N}                 cut everything, refuse for N ms, listen again
//   {"op":"await","target":T,"count":N,"limitMs":L}  answer once N invocations of T arrived
//   {"op":"exchange","arguments":[command],"limitMs":L}  push "Command" to the newest open
//                                               connection, answer with the microseconds until
//                                               the "Complete" for its id arrived, and that reply

const net = require("node:net");

function perform(peer, request) {
    const open = peer.openConnections();
    switch (request.op) {
        case "configure":
            peer.configure(request);
            return {};
        case "script":
            peer.script.set(request.method, request.replies);
            return {};
        case "push":
            for (const connection of open) connection.push(request.target, request.arguments ?? []);
            return { delivered: open.length };
        case "send":
            if (open.length === 0) throw new Error("no open connection");
            open[open.length - 1].sendFrames(request.frames);
            return {};
        case "close":
            for (const connection of open) connection.close(request.error, request.allowReconnect);
            return { closed: open.length };
        case "drop":
        case "silence":
        case "freeze":
            for (const connection of open) connection[request.op]();
            return { affected: open.length };
        case "state":
            return {
                connections: peer.connections.map((connection) => connection.describe()),
                ...peer.log,
            };
        case "reset":
            peer.reset();
            return {};
        case "pairingLink":
            return peer.enrollment.pairingLink(request.baseURL, request.scheme);
        case "enrollAnswer":
            peer.enrollment.answer = request.answer ?? null;
            return {};
        case "enrollments":
            return { enrollments: peer.enrollment.log };
        case "restart":
            return peer.restart(request.downMs ?? 0).then(() => ({}));
        case "await":
            return peer
                .awaitInvocations(request.target, request.count ?? 1, request.limitMs ?? 10000)
                .then(() => ({ invocations: peer.invocationsOf(request.target) }));
        case "exchange":
            return exchange(peer, open, request);
        default:
            throw new Error(`unknown op ${request.op}`);
    }
}

// One command from push to reply, timed on the peer from before the push until the "Complete" for
// its id is received: the peer's own answer to that "Complete" is not the command's time.
function exchange(peer, open, request) {
    if (open.length === 0) throw new Error("no open connection");
    const command = request.arguments[0];
    const id = command.id.toLowerCase();
    const limitMs = request.limitMs ?? 10000;
    return new Promise((resolve, reject) => {
        let start;
        const timer = setTimeout(() => {
            peer.off("invocation", received);
            reject(new Error(`no Complete for ${command.id} in ${limitMs} ms`));
        }, limitMs);
        // Heard synchronously as each invocation is logged, before the peer answers it.
        function received(invocation) {
            if (invocation.target !== "Complete" || invocation.arguments?.[0]?.id?.toLowerCase() !== id)
                return;
            const micros = Number(process.hrtime.bigint() - start) / 1000;
            peer.off("invocation", received);
            clearTimeout(timer);
            resolve({ micros, reply: invocation.arguments[0] });
        }
        peer.on("invocation", received);
        start = process.hrtime.bigint();
        open[open.length - 1].push("Command", request.arguments);
    });
}

function startControl(peer, port = 0) {
    const server = net.createServer((socket) => {
        let buffer = "";
        let answered = Promise.resolve();
        socket.setEncoding("utf8");
        socket.on("data", (chunk) => {
            buffer += chunk;
            let end;
            while ((end = buffer.indexOf("\n")) >= 0) {
                const line = buffer.slice(0, end);
                buffer = buffer.slice(end + 1);
                // Answers go out in request order, also when one of them has to wait.
                answered = answered.then(async () => {
                    let reply;
                    try {
                        reply = { ok: true, ...(await perform(peer, JSON.parse(line))) };
                    } catch (error) {
                        reply = { ok: false, error: String(error.message ?? error) };
                    }
                    socket.write(JSON.stringify(reply) + "\n");
                });
            }
        });
        socket.on("error", () => {});
    });
    return new Promise((resolve) => {
        server.listen(port, "127.0.0.1", () => resolve({ server, port: server.address().port }));
    });
}

module.exports = { perform, startControl };
