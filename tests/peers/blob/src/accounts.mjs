// Storage accounts of the blob peer. Azurite takes the first label of a production-style host as the
// account, so every mapped storage host and every upload front door needs its label here. Keys are
// made afresh for each run: nothing outside this process ever needs them.
import { randomBytes } from 'node:crypto';
import {
    BlobSASPermissions,
    BlobServiceClient,
    SASProtocol,
    StorageSharedKeyCredential,
    generateBlobSASQueryParameters,
} from '@azure/storage-blob';

export const container = 'transfers';

const labels = ['devstoreaccount1', 'nelvoaccount', 'upload'];
const keys = new Map(labels.map((name) => [name, randomBytes(32).toString('base64')]));
const credentials = new Map(labels.map((name) => [name, new StorageSharedKeyCredential(name, keys.get(name))]));

// The value Azurite reads its accounts from: "name:key;name:key".
export const azuriteAccounts = [...keys].map(([name, key]) => `${name}:${key}`).join(';');

function credentialFor(host) {
    const credential = credentials.get(host.split('.')[0]);
    if (!credential) throw new Error(`no storage account for ${host}`);
    return credential;
}

export function serviceFor(host) {
    return new BlobServiceClient(`https://${host}`, credentialFor(host));
}

export function blobFor(host, name) {
    return serviceFor(host).getContainerClient(container).getBlockBlobClient(name);
}

export async function createContainers(hosts) {
    for (const host of hosts) await serviceFor(host).getContainerClient(container).createIfNotExists();
}

const hour = 60 * 60 * 1000;

// A SAS URL for one blob. `permissions` in SAS letters ("r", "cw", "rcw"); `expired` makes one whose
// validity ended an hour ago.
export function sasUrl(host, name, { permissions = 'rcw', expired = false } = {}) {
    const now = Date.now();
    const query = generateBlobSASQueryParameters(
        {
            containerName: container,
            blobName: name,
            permissions: BlobSASPermissions.parse(permissions),
            protocol: SASProtocol.Https,
            version: '2023-11-03',
            startsOn: new Date(now - 2 * hour),
            expiresOn: new Date(expired ? now - hour : now + hour),
        },
        credentialFor(host),
    );
    return `https://${host}/${container}/${encodeURIComponent(name)}?${query.toString()}`;
}
