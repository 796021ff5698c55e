#!/usr/bin/env bash
# The headless companion end to end, driven only through its command line: pairing from a link the
# hub peer hands out, a folder approved and a command run in it, pause and resume, links handed
# over by a second start, the login item, bad input refused with one line, and disconnecting.
# Runs inside the hermetic environment (the hub peer on api.nelvo.com, control port 7201) and
# tests/peers/with-secret-service (a private session bus, a throwaway keyring and HOME).
#   headless-companion.sh BUILD_BIN_DIR
set -uo pipefail

bin=$1
companion="$bin/nelvo-local"
log="$HOME/companion.log"
autostart="$XDG_CONFIG_HOME/autostart/com.nelvo.local.desktop"
server="https://api.nelvo.com/api/v1"
source "$(dirname "$0")/../support/companion-cli.sh"

# Runs the command line; checks its exit status and that a failure says one line on stderr.
expect() {
    local wanted=$1 what=$2
    shift 2
    local out err status
    out=$("$@" 2>"$HOME/stderr") && status=0 || status=$?
    err=$(cat "$HOME/stderr")
    if [[ $status -ne $wanted ]]; then
        fail "$what: exit $status, wanted $wanted (stderr: $err)"
    elif [[ $wanted -ne 0 && $(printf '%s\n' "$err" | wc -l) -ne 1 ]]; then
        fail "$what: not one line on stderr: $err"
    fi
    printf '%s' "$out"
}

link_for() { control "{\"op\":\"pairingLink\",\"baseURL\":\"$1\"}" | field '["link"]'; }

# --- no companion yet ---
expect 1 "status without a companion" "$companion" status >/dev/null
grep -q "no companion is running" "$HOME/stderr" || fail "no hint to start the companion"
expect 2 "an unknown option" "$companion" --bogus >/dev/null

# --- the companion starts, unpaired ---
"$companion" --headless >"$log" 2>&1 &
pid=$!
wait_for "the companion on the bus" '"$companion" status >/dev/null 2>&1'
wait_for "start-up to end" '[[ $(status_field loading) == False ]]'
grep -q "not paired: run nelvo-local pair LINK" "$log" || fail "no log line asking for pairing"
[[ $(status_field paired) == False ]] || fail "paired before pairing"
keys=$("$companion" status --json | python3 -c 'import json, sys; print(" ".join(sorted(json.load(sys.stdin))))')
[[ $keys == "busy commandStatus commandsAvailable connecting folders launchAtLogin loading online paired paused status statusIsRoutine" ]] ||
    fail "status --json keys: $keys"
# Downloads load their libraries on the first download: an idle companion maps none of them.
grep -q 'libcurl' "/proc/$pid/maps" && fail "the idle companion maps libcurl"

control '{"op":"script","method":"Report","replies":[{"result":{"rotateCredential":false,"queued":[]}}]}' >/dev/null
for method in Accept Progress Complete; do
    control "{\"op\":\"script\",\"method\":\"$method\",\"replies\":[{\"result\":true}]}" >/dev/null
done

# --- bad input: one line, non-zero, nothing changed ---
link=$(link_for "$server")
before=$("$companion" status --json)
long="nelvo-local://pair?code=$(head -c 9000 /dev/zero | tr '\0' a)"
expect 2 "a link with a control character" "$companion" pair "$link"$'\x01' --yes >/dev/null
expect 2 "an oversized link" "$companion" pair "$long" --yes >/dev/null
expect 2 "a malformed link" "$companion" pair "nelvo-local://pair?code=" --yes >/dev/null
outside="nelvo-local:$(printf '{"baseURL":"https://evil.example.com/api/v1","pairingToken":"%097d"}' 0 | base64 -w0)"
expect 1 "a server outside the allow-list" "$companion" pair "nelvo-local://pair?code=$outside" --yes >/dev/null
expect 2 "an unknown verb" "$companion" frobnicate >/dev/null
expect 2 "a missing id" "$companion" folders access >/dev/null
expect 2 "an unknown level" "$companion" folders access 1 admin >/dev/null
expect 1 "a file as folder" "$companion" folders add /etc/hostname >/dev/null
expect 1 "a missing folder" "$companion" folders add "$HOME/missing" >/dev/null
expect 1 "an id of no folder" "$companion" folders remove 6A1B0C3E-0000-4000-8000-000000000000 >/dev/null
expect 1 "pausing while unpaired" "$companion" pause >/dev/null
# Without a terminal and without --yes the pairing is declined, and nothing is sent.
expect 1 "pairing without confirmation" "$companion" pair "$link" </dev/null >/dev/null
[[ $("$companion" status --json) == "$before" ]] || fail "bad input changed the state"
[[ $(control '{"op":"enrollments"}' | field '["enrollments"].__len__()') == 0 ]] ||
    fail "a refused link reached the server"

# --- unusable enrollment answers through the real HTTP client: the pairing fails ---
big=$(python3 -c 'import json; print(json.dumps(json.dumps({"token": "t", "pad": "x" * 4096})))')
for answer in '{"status":201,"body":"{\"token\":\"t\"}"}' "{\"status\":200,\"body\":$big}" \
    '{"status":200,"body":"{\"token\":"}' '{"status":302,"body":"","location":"https://api.nelvo.com/api/v1/x"}'; do
    control "{\"op\":\"enrollAnswer\",\"answer\":$answer}" >/dev/null
    expect 1 "enrollment answered $answer" "$companion" pair "$(link_for "$server")" --yes >/dev/null
    [[ $(status_field paired) == False ]] || fail "paired by an unusable answer $answer"
done
control '{"op":"enrollAnswer","answer":null}' >/dev/null
kill -0 "$pid" 2>/dev/null || fail "the companion ended after failed pairings"

# --- pairing ---
expect 0 "pairing" "$companion" pair "$link" --yes >/dev/null
wait_for "the session online" '[[ $(status_field online) == True ]]'
[[ -f $autostart ]] || fail "no autostart entry after pairing"
[[ $(status_field launchAtLogin) == True ]] || fail "launchAtLogin off after pairing"
secret-tool lookup server com.nelvo.local user device >/dev/null || fail "nothing in the keyring"

# --- a folder, and a command in it ---
mkdir -p "$HOME/work" && echo hello >"$HOME/work/notes.txt"
id=$(expect 0 "adding a folder" "$companion" folders add "$HOME/work")
[[ $("$companion" folders list --json | field '[0]["access"]') == view ]] || fail "new folder not view"
command="{\"id\":\"$(cat /proc/sys/kernel/random/uuid)\",\"threadId\":\"$(cat /proc/sys/kernel/random/uuid)\",\"folderId\":\"$id\",\"operation\":\"list\",\"path\":\"\",\"expiresAt\":\"2099-01-01T00:00:00Z\"}"
reply=$(control "{\"op\":\"exchange\",\"arguments\":[$command],\"limitMs\":30000}")
[[ $reply == *notes.txt* ]] || fail "the list command did not answer with the folder's file: $reply"
expect 0 "edit access" "$companion" folders access "$id" edit >/dev/null
[[ $("$companion" folders list --json | field '[0]["access"]') == edit ]] || fail "access not edit"

# --- pause and resume ---
expect 0 "pausing" "$companion" pause >/dev/null
[[ $(status_field paused) == True ]] || fail "not paused"
expect 0 "resuming" "$companion" resume >/dev/null
[[ $(status_field paused) == False ]] || fail "still paused"

# --- a second start hands its link over and ends ---
expect 0 "a second start with the open link" "$companion" "nelvo-local://open" >/dev/null
expect 0 "a second start without a link" "$companion" --headless >/dev/null
expect 2 "a second start with a bad link" "$companion" "nelvo-local://pair?code=x"$'\x7f' >/dev/null
# A forwarded pairing link is never taken without confirmation: the headless one declines it.
enrolled=$(control '{"op":"enrollments"}' | field '["enrollments"].__len__()')
expect 0 "a second start with a pairing link" "$companion" "$(link_for "$server")" >/dev/null
sleep 1
[[ $(status_field paired) == True ]] || fail "a forwarded link changed the pairing"
kill -0 "$pid" 2>/dev/null || fail "the companion ended after a forwarded link"
[[ $(control '{"op":"enrollments"}' | field '["enrollments"].__len__()') == "$enrolled" ]] ||
    fail "the forwarded link reached the server"

# --- disconnect ---
control '{"op":"script","method":"Unpair","replies":[{"result":null}]}' >/dev/null
expect 0 "disconnecting" "$companion" disconnect --yes >/dev/null
wait_for "the companion to end" '! kill -0 $pid 2>/dev/null'
[[ -f $autostart ]] && fail "the autostart entry outlived the pairing"
secret-tool lookup server com.nelvo.local user device >/dev/null && fail "the credential outlived the pairing"
grep -q "test-device-token" "$log" && fail "the log shows the device token"

if ((failures)); then
    echo "--- companion log"
    cat "$log"
    exit 1
fi
echo "PASS"
