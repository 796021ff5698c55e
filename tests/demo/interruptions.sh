#!/usr/bin/env bash
# scripts/demo under bad conditions: a second demo while one runs, a port in use, no display, and
# Ctrl-C at each of its steps. Each must end with a clear message, leave no process of its own
# running, and write nothing outside its own state folder (here: nothing in the caller's home).
#   interruptions.sh <build dir>
set -uo pipefail
# Job control: each demo gets a process group of its own, as in a terminal, and receives SIGINT
# (a script's background jobs would otherwise start with it ignored).
set -m
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
readonly step_limit_seconds=300

fail() { echo "interruptions.sh: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Starts the demo in a process group of its own (as a terminal runs it), with a marker in its
# environment that every process it starts inherits.
start_demo() {
    marker=nelvo-demo-$RANDOM$RANDOM
    state=$work/state-$marker
    home=$work/home-$marker
    mkdir -p "$home"
    out=$work/$marker.out
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" NELVO_DEMO_RUN_MARKER="$marker" \
        "$repo/scripts/demo" --build "$build" --state "$state" "$@" >"$out" 2>&1 </dev/null &
    demo=$!
}

# Waits until the demo prints a line containing $1, or ends.
await_line() {
    local deadline=$((SECONDS + step_limit_seconds))
    until grep -qF -- "$1" "$out"; do
        kill -0 "$demo" 2>/dev/null || { cat "$out" >&2; fail "the demo ended before \"$1\""; }
        ((SECONDS < deadline)) || { cat "$out" >&2; fail "no \"$1\" within ${step_limit_seconds}s"; }
        sleep 0.2
    done
}

finished() {
    wait "$demo"
    status=$?
}

# Nothing the demo started may outlive it, and nothing may land in the home it was given.
expect_clean() {
    local pid left=()
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        { tr "\0" "\n" <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "NELVO_DEMO_RUN_MARKER=$marker" &&
            left+=("$pid $({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)")
    done
    ((${#left[@]} == 0)) || { printf '%s\n' "${left[@]}" >&2; fail "$1: processes left running"; }
    [[ -z $(ls -A "$home") ]] || fail "$1: files written to the home: $(ls -A "$home")"
}

expect_output() {
    grep -qF -- "$2" "$out" || { cat "$out" >&2; fail "$1: no message \"$2\""; }
}

free_port() {
    node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => {
        console.log(s.address().port); s.close(); })'
}

# A second demo on the same state while the first runs.
start_demo --yes --port "$(free_port)"
first=$demo first_out=$out first_marker=$marker
await_line "starting the workspace simulator"
out=$work/second.out
"$repo/scripts/demo" --build "$build" --state "$state" --port "$(free_port)" >"$out" 2>&1
second_status=$?
((second_status == 1)) || fail "a second demo exited $second_status"
expect_output "second demo" "another demo is running"
demo=$first out=$first_out marker=$first_marker
kill -INT -- "-$demo"
finished
expect_clean "first demo after Ctrl-C"
echo "ok - a second demo is refused while one runs"

# A port in use.
node -e 'require("net").createServer().listen(0, "127.0.0.1", function () {
    console.log(this.address().port); })' >"$work/blocker" &
blocker=$!
until [[ -s $work/blocker ]]; do sleep 0.1; done
start_demo --yes --port "$(cat "$work/blocker")"
finished
kill "$blocker"
((status == 1)) || fail "a port in use: the demo exited $status"
expect_output "port in use" "is in use; choose another port with --port N"
expect_clean "port in use"
echo "ok - a port in use is reported"

# Ctrl-C at each step; without a display, the companion runs headless and says so.
for step in "starting the workspace simulator" "starting the companion" "pairing with a link" \
    "approving" "Ctrl-C stops the demo"; do
    start_demo --yes --port "$(free_port)"
    await_line "$step"
    kill -INT -- "-$demo"
    finished
    ((status != 0)) || fail "Ctrl-C at \"$step\": the demo exited 0"
    expect_clean "Ctrl-C at \"$step\""
    expect_output "no display" "no display found: the companion runs headless"
    echo "ok - Ctrl-C at \"$step\" stops everything"
done
