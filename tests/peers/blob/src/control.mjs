// The loopback control tests use to drive the blob peer (plain HTTP, reachable only inside the
// test namespace):
//   GET /sas?host=H&blob=B[&permissions=rcw][&expired=1]   a SAS URL for blob B on host H (text)
//   PUT /blob?host=H&blob=B                                  stores the request body as blob B
//   GET /blob?host=H&blob=B                                  the blob's content, 404 when absent
//   GET /blocks?host=H&blob=B                                committed blocks: [{"name","size"}]
//   GET /requests?blob=B                                     requests the service received for B,
//                                                            without their SAS parameters:
//                                                            ["PUT comp=block&blockid=…", "PUT ", …]
import { createServer } from 'node:http';
import { blobFor, container, sasUrl } from './accounts.mjs';

const fourMiB = 4 * 1024 * 1024;

async function answer(request, response, requestLog) {
    const url = new URL(request.url, 'http://control');
    const host = url.searchParams.get('host') ?? '';
    const name = url.searchParams.get('blob') ?? '';
    const route = `${request.method} ${url.pathname}`;
    if (route === 'GET /sas') {
        const permissions = url.searchParams.get('permissions') ?? undefined;
        const expired = url.searchParams.get('expired') === '1';
        return send(response, 200, sasUrl(host, name, { permissions, expired }));
    }
    if (route === 'PUT /blob') {
        await blobFor(host, name).uploadStream(request, fourMiB, 4);
        return send(response, 201, '');
    }
    if (route === 'GET /blob') {
        const blob = blobFor(host, name);
        if (!(await blob.exists())) return send(response, 404, '');
        const download = await blob.download();
        response.writeHead(200, { 'Content-Length': download.contentLength });
        download.readableStreamBody.pipe(response);
        return;
    }
    if (route === 'GET /blocks') {
        const list = await blobFor(host, name).getBlockList('committed');
        const blocks = (list.committedBlocks ?? []).map(({ name, size }) => ({ name, size }));
        return send(response, 200, JSON.stringify(blocks));
    }
    if (route === 'GET /requests') {
        const prefix = `/${container}/${encodeURIComponent(name)}`;
        const seen = requestLog.filter((r) => r.path === prefix).map((r) => `${r.method} ${r.query}`);
        return send(response, 200, JSON.stringify(seen));
    }
    send(response, 404, `unknown control request ${route}`);
}

function send(response, status, text) {
    response.writeHead(status, { 'Content-Type': 'text/plain' }).end(text);
}

export function startControl({ host, port, requestLog }) {
    const server = createServer((request, response) => {
        answer(request, response, requestLog).catch((error) => {
            if (!response.headersSent) send(response, 500, String(error?.message ?? error));
            else response.destroy();
        });
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => resolve(server));
    });
}
