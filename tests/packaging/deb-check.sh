#!/usr/bin/env bash
# Builds the Debian package from a build tree and holds it against a plain installation of the same
# tree: the same files, root-owned, a Depends line that names exactly the packages owning the
# libraries the programs link (plus what they start or load at run time), and no lintian errors.
#   deb-check.sh <build dir>
set -uo pipefail
build=$(cd "$1" && pwd)
# Started or loaded at run time, so invisible to the linker: the shell and the Secret Service client.
readonly runtime_packages="zsh libsecret-1-0"

fail() { echo "deb-check.sh: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps lintian objdump fakeroot; do
    command -v "$tool" >/dev/null || { echo "skipped: needs $tool (scripts/setup installs it)"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DESTDIR="$work/tree" cmake --install "$build" --prefix /usr >/dev/null || fail "install failed"
(cd "$build" && cpack --config CPackConfig.cmake -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

# Files: every installed file and link is in the package, and nothing else.
(cd "$work/tree" && find . \( -type f -o -type l \) | sed 's|^\./|/|' | sort) >"$work/installed"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|' | sort >"$work/packaged"
diff -u "$work/installed" "$work/packaged" >"$work/files.diff" ||
    { cat "$work/files.diff" >&2; fail "the package's files differ from the installed tree"; }
owners=$(dpkg-deb -c "$deb" | awk '{ print $2 }' | sort -u)
[[ $owners == root/root ]] || fail "files owned by $owners, not root/root"
grep -qx /usr/bin/nelvo-local "$work/packaged" || fail "no /usr/bin/nelvo-local"
for helper in nelvo-command-service nelvo-sandbox nelvo-keychain nelvo-desktop-window.so \
    nelvo-blob-download.so; do
    grep -qx "/usr/libexec/nelvo-local/$helper" "$work/packaged" || fail "no libexec helper $helper"
done

# The version record carries the package's version and build number.
package_version=$(dpkg-deb -f "$deb" Version)
record=$(<"$work/tree/usr/share/nelvo-local/build-info.json")
expected="{\"shortVersion\":\"${package_version%-*}\",\"version\":\"${package_version##*-}\"}"
[[ $record == "$expected" ]] || fail "build-info.json is $record, expected $expected"

# Depends: the package names, versions left aside.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*\)//; s/[[:space:]]//g' | grep -v '^$' | sort -u \
    >"$work/declared"

# What the installed programs and the modules they load link (every ELF file, whatever its mode:
# modules are installed without the execute bit), mapped to the packages that ship those libraries.
: >"$work/needed"
while IFS= read -r -d '' file; do
    objdump -p "$file" 2>/dev/null | awk '/^ *NEEDED/ { print $2 }'
done < <(find "$work/tree" -type f -print0) | sort -u >"$work/libraries"
[[ -s $work/libraries ]] || fail "no linked libraries found in the installed programs"
while read -r library; do
    path=$(ldconfig -p | awk -v lib="$library" '$1 == lib && /x86-64|x32|64/ { print $NF; exit }')
    [[ -n $path ]] || path=$(ldconfig -p | awk -v lib="$library" '$1 == lib { print $NF; exit }')
    [[ -n $path ]] || fail "cannot find $library on this system"
    owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null) ||
        fail "no package owns $path"
    echo "${owner%%:*}" >>"$work/needed"
done <"$work/libraries"
for package in $runtime_packages; do echo "$package" >>"$work/needed"; done
# A companion with the window (its module links Qt Quick) loads the QML modules its files import,
# one Debian package each.
if grep -qx 'libQt6Quick.so.6' "$work/libraries"; then
    grep -rhoE '^import [A-Za-z0-9_.]+' "$(dirname "$0")/../../NelvoLocal" --include='*.qml' |
        awk '{ print $2 }' | grep -v '^Nelvo' | tr 'A-Z.' 'a-z-' | sed 's/^/qml6-module-/' \
        >>"$work/needed"
fi
sort -u -o "$work/needed" "$work/needed"
# dpkg-shlibdeps may add the ABI a library provides (qt6-websockets-abi): declared, it must be one.
while read -r package; do
    dpkg-query -W -f='${Provides}\n' "$package" 2>/dev/null
done <"$work/needed" | tr ',' '\n' | sed -E 's/\(.*\)//; s/[[:space:]]//g' | grep -v '^$' | sort -u \
    >"$work/provided"
grep -vxFf "$work/provided" "$work/declared" >"$work/declared-own" || true
diff -u "$work/needed" "$work/declared-own" >"$work/depends.diff" ||
    { cat "$work/depends.diff" >&2; fail "Depends (+) differs from what the programs need (-)"; }

lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian found errors"; }
echo "deb-check.sh: $(basename "$deb") matches the installed tree"
