#!/usr/bin/env bash
# Runs the companion's command self-test the way a user would.
#   self-test.sh build <build dir>      from the build tree
#   self-test.sh installed <build dir>  from a copy installed into a temporary prefix
#   self-test.sh installed-unprivileged <build dir>
#                                        the same, run by an ordinary user (a throwaway one as root)
#   self-test.sh no-launcher <build dir> from an installed copy whose sandbox launcher is missing:
#                                        the self-test must fail and say so
set -uo pipefail
mode=$1
build=$2
# What runs the companion: nothing, or a change of user.
as_user=()

fail() { echo "self-test.sh: $*" >&2; exit 1; }

# Runs the companion with the given arguments; sets $status, $out and $err.
run() {
    local outFile errFile
    outFile=$(mktemp) errFile=$(mktemp)
    "${as_user[@]}" "$companion" "$@" >"$outFile" 2>"$errFile"
    status=$?
    out=$(<"$outFile") err=$(<"$errFile")
    rm -f "$outFile" "$errFile"
    printf '%s\n' "--- $companion $* (exit $status)" "$out" "$err"
}

expect_pass() {
    run "$@"
    [[ $status == 0 ]] || fail "expected exit 0"
    [[ $out == $'PASS: main app remains sandboxed\nPASS: installed-app XPC command checks' ]] ||
        fail "expected the two PASS lines"
}

install_copy() {
    prefix=$(mktemp -d)
    trap 'rm -rf "$prefix"' EXIT
    chmod 755 "$prefix"
    cmake --install "$build" --prefix "$prefix" >/dev/null || fail "install failed"
    companion=$prefix/bin/nelvo-local
    libexec=$(find "$prefix" -type d -path '*/libexec/nelvo-local')
    [[ -x $libexec/nelvo-command-service && -x $libexec/nelvo-sandbox ]] ||
        fail "the helper programs are not in libexec/nelvo-local"
}

case $mode in
build)
    companion=$build/bin/nelvo-local
    expect_pass --command-smoke-test
    # Anywhere among other arguments, but only as the whole argument.
    expect_pass --verbose --command-smoke-test extra
    # The companion refuses the unknown option instead.
    run --command-smoke-test-later
    [[ $status == 2 && $out != *PASS* ]] || fail "a longer argument started the self-test"
    ;;
installed)
    install_copy
    expect_pass --command-smoke-test
    ;;
installed-unprivileged)
    install_copy
    as_user=("$(dirname "$0")/../Sandbox/as-unprivileged-user")
    expect_pass --command-smoke-test
    ;;
no-launcher)
    install_copy
    rm "$libexec/nelvo-sandbox"
    run --command-smoke-test
    [[ $status == 1 ]] || fail "expected exit 1"
    [[ $out == 'PASS: main app remains sandboxed' ]] || fail "expected only the first PASS line"
    [[ $err == 'FAIL: installed-app XPC command checks: '* ]] || fail "expected a FAIL line"
    ;;
*) fail "unknown mode $mode" ;;
esac
echo "self-test.sh $mode: as expected"
