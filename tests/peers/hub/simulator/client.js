"use strict";
// Calls the simulator's page the way its own page does: JSON verbs on its loopback address.

const http = require("node:http");

function call(page, verb, body) {
    const url = new URL(verb === "state" ? "/api/state" : `/api/${verb}`, page);
    const text = body === undefined ? undefined : JSON.stringify(body);
    return new Promise((resolve, reject) => {
        const request = http.request(url, {
            method: text === undefined ? "GET" : "POST",
            headers: text === undefined ? {} : { "Content-Type": "application/json" },
        }, (response) => {
            const chunks = [];
            response.on("data", (chunk) => chunks.push(chunk));
            response.on("end", () => {
                let answer;
                try {
                    answer = JSON.parse(Buffer.concat(chunks).toString("utf8"));
                } catch {
                    return reject(new Error(`the page answered ${response.statusCode} without JSON`));
                }
                if (response.statusCode === 200) resolve(answer);
                else reject(new Error(answer.error ?? `the page answered ${response.statusCode}`));
            });
        });
        request.on("error", (error) => reject(new Error(`cannot reach the simulator at ${page} (${error.code ?? error.message}); is the demo running?`)));
        request.end(text);
    });
}

module.exports = { call };
