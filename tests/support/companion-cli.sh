# Shell helpers for scripts that drive the companion through its command line beside the hub peer
# (control port 7201). Source it after setting `companion` (the nelvo-local to run).

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# One request to the hub peer's control port, its JSON answer on stdout.
control() {
    exec 3<>/dev/tcp/127.0.0.1/7201 || return 1
    printf '%s\n' "$1" >&3
    local line
    IFS= read -r line <&3
    exec 3>&-
    printf '%s\n' "$line"
}

field() { python3 -c 'import json, sys; print(json.loads(sys.stdin.read())'"$1"')'; }
status_field() { "$companion" status --json | field "[\"$1\"]"; }

wait_for() {
    local what=$1 condition=$2
    for _ in $(seq 300); do
        eval "$condition" && return 0
        sleep 0.1
    done
    fail "timed out waiting for $what"
    return 1
}
