#!/usr/bin/env bash
# scripts/native-deps.sh on a machine that cannot have the static archives (an empty cache, and no
# sources or an archive it cannot reach) stops, names what is missing and how to get it, and
# leaves no prefix file behind for CMake to link something else from.
# usage: native_deps_offline.sh SOURCE_DIR
set -uo pipefail
root=${1:?usage: native_deps_offline.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Refused at once, not retried: the unreachable case stays quick.
echo 'Acquire::Retries "0";' >"$work/apt.conf"

fail=0
check() {  # NAME SOURCES-LINE (empty: no sources at all)
    local etc=$work/$1/etc out=$work/$1/native-deps.cmake
    mkdir -p "$etc/sources.list.d"
    [ -z "$2" ] || echo "$2" >"$etc/sources.list"
    echo "stale" >"$out"
    APT_CONFIG=$work/apt.conf SATCHEL_APT_ETC=$etc SATCHEL_NATIVE_CACHE=$work/$1/cache \
        "$root/scripts/native-deps.sh" "$out" 2>"$work/$1/err"
    local rc=$?
    local bad=()
    [ "$rc" -ne 0 ] || bad+=("exited 0")
    [ ! -e "$out" ] || bad+=("left $out")
    for want in "bullet harfbuzz box2d" "with network" "SATCHEL_NATIVE_CACHE" "SATCHEL_SYSTEM_LIBS=ON"; do
        grep -qF "$want" "$work/$1/err" || bad+=("no \"$want\" in the message")
    done
    if [ ${#bad[@]} -gt 0 ]; then
        fail=1
        echo "$1: ${bad[*]}; it said:"
        cat "$work/$1/err"
    fi
}
check no-sources ""
check archive-unreachable "deb [trusted=yes] http://127.0.0.1:9/debian bookworm main"
exit $fail
