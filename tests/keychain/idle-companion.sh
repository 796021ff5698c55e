#!/usr/bin/env bash
# The headless companion reads and writes its stored connection through nelvo-keychain: after
# start-up, unpaired and paired, the companion maps none of the keyring's libraries and no helper
# is left running, and a paired start finds the item pairing stored and goes online with it.
# Runs inside the hermetic environment (the hub peer on api.nelvo.com, control port 7201) and
# tests/peers/with-secret-service.
#   idle-companion.sh BUILD_BIN_DIR
set -uo pipefail

companion="$1/nelvo-local"
log="$HOME/companion.log"
source "$(dirname "$0")/../support/companion-cli.sh"

start_companion() {
    "$companion" --headless >>"$log" 2>&1 &
    pid=$!
    wait_for "the companion on the bus" '"$companion" status >/dev/null 2>&1'
    wait_for "start-up to end" '[[ $(status_field loading) == False ]]'
}

stop_companion() {
    kill "$pid"
    wait "$pid"
}

# The helper runs from a sealed in-memory copy named after it.
helpers_running() { ls -l /proc/[0-9]*/exe 2>/dev/null | grep -c 'memfd:nelvo-keychain'; }

# libgcrypt is not among them: libdbus, which Qt's D-Bus module loads, maps it through libsystemd.
check_idle() {
    local mapped
    mapped=$(grep -oE 'lib(secret-1|gio-2\.0|gobject-2\.0|qt6keychain)\.so[^ ]*' "/proc/$pid/maps" |
        sort -u | tr '\n' ' ')
    [[ -z $mapped ]] || fail "the $1 companion maps $mapped"
    wait_for "the keyring helpers to end" '[[ $(helpers_running) == 0 ]]'
}

control '{"op":"script","method":"Report","replies":[{"result":{"rotateCredential":false,"queued":[]}}]}' >/dev/null

start_companion
[[ $(status_field paired) == False ]] || fail "paired before pairing"
check_idle "unpaired"

link=$(control '{"op":"pairingLink","baseURL":"https://api.nelvo.com/api/v1"}' | field '["link"]')
"$companion" pair "$link" --yes >/dev/null || fail "pairing failed"
wait_for "the session online" '[[ $(status_field online) == True ]]'
# Stored exactly where and as before the helper existed.
[[ $(secret-tool lookup server com.nelvo.local user device) == *'"token":"test-device-token"'* ]] ||
    fail "the keyring does not hold the connection"
stop_companion

start_companion
[[ $(status_field paired) == True ]] || fail "a paired start did not find the stored connection"
wait_for "the session online again" '[[ $(status_field online) == True ]]'
check_idle "paired"
stop_companion

if ((failures)); then
    echo "--- companion log"
    cat "$log"
    exit 1
fi
echo "PASS"
