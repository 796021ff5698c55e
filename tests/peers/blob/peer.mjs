// The blob peer: Azurite over HTTPS on port 443 with production-style URLs, a server of refusals
// and the control tests talk to. Run inside the hermetic test environment (tests/env/hermetic-run),
// which provides the certificate and maps the host names; ready once the control port listens.
import { spawn } from 'node:child_process';
import { connect } from 'node:net';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { azuriteAccounts, createContainers } from './src/accounts.mjs';
import { startControl } from './src/control.mjs';
import { startRefusals } from './src/refusals.mjs';

const storageAddress = '127.0.1.1';
const refusalsAddress = '127.0.1.2';
const controlAddress = '127.0.0.1';
const controlPort = Number(process.env.NELVO_BLOB_CONTROL_PORT ?? 7001);
const storageHosts = ['devstoreaccount1.blob.core.windows.net', 'nelvoaccount.blob.core.windows.net', 'upload.nelvo.com'];
const cert = process.env.NELVO_TEST_CERT;
const key = process.env.NELVO_TEST_KEY;
if (!cert || !key) {
    console.error('blob peer: run me inside tests/env/hermetic-run');
    process.exit(2);
}

const azurite = spawn(
    process.execPath,
    [
        fileURLToPath(new URL('./node_modules/azurite/dist/src/blob/main.js', import.meta.url)),
        '--blobHost', storageAddress, '--blobPort', '443', '--cert', cert, '--key', key,
        '--inMemoryPersistence', '--loose', '--disableTelemetry',
        // Only this peer's own SDK speaks a service version newer than Azurite knows.
        '--skipApiVersionCheck',
    ],
    { env: { ...process.env, AZURITE_ACCOUNTS: azuriteAccounts }, stdio: ['ignore', 'pipe', 'inherit'] },
);
azurite.on('exit', (code, signal) => {
    console.error(`blob peer: Azurite ended (${signal ?? code})`);
    process.exit(1);
});
for (const signal of ['SIGTERM', 'SIGINT']) {
    process.on(signal, () => {
        azurite.removeAllListeners('exit');
        azurite.kill('SIGTERM');
        process.exit(0);
    });
}

// Azurite's access log, one line per request, is how tests see which requests a transfer made.
const requestLog = [];
const accessLine = /"(GET|PUT|HEAD|POST|DELETE) (\/[^ ?]*)\??([^ ]*) HTTP/;
const ownParameters = new Set(['comp', 'blockid', 'blocklisttype']);
createInterface({ input: azurite.stdout }).on('line', (line) => {
    const match = accessLine.exec(line);
    if (!match) return console.log(line);
    const query = match[3].split('&').filter((pair) => ownParameters.has(pair.split('=')[0]));
    requestLog.push({ method: match[1], path: match[2], query: query.join('&') });
});

async function listening(host, port) {
    for (;;) {
        const ok = await new Promise((resolve) => {
            const socket = connect(port, host, () => socket.end(() => resolve(true)));
            socket.on('error', () => resolve(false));
        });
        if (ok) return;
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
}

await listening(storageAddress, 443);
await createContainers(storageHosts);
await startRefusals({ host: refusalsAddress, port: 443, cert, key });
await startControl({ host: controlAddress, port: controlPort, requestLog });
console.log(`blob peer: ready, control on ${controlAddress}:${controlPort}`);
