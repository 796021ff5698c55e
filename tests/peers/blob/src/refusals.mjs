// An HTTPS server whose answers a careful client must refuse:
//   /status/<code>?body=<text>&location=<url>   answers <code> with that body (and Location)
// Any method; a request body is read and dropped first, so an upload gets its answer cleanly.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';

export function startRefusals({ host, port, cert, key }) {
    const server = createServer({ cert: readFileSync(cert), key: readFileSync(key) }, (request, response) => {
        request.resume();
        request.on('end', () => {
            const url = new URL(request.url, 'https://refusals');
            const match = /^\/status\/(\d{3})$/.exec(url.pathname);
            if (!match) {
                response.writeHead(404).end();
                return;
            }
            const body = Buffer.from(url.searchParams.get('body') ?? '', 'utf8');
            const headers = { 'Content-Length': body.length, 'Content-Type': 'application/octet-stream' };
            const location = url.searchParams.get('location');
            if (location) headers.Location = location;
            response.writeHead(Number(match[1]), headers).end(body);
        });
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => resolve(server));
    });
}
