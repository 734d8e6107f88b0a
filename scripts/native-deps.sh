#!/usr/bin/env bash
# Builds static archives, for the desktop build, of the libraries Debian ships only as shared ones
# and whose loading costs the game's start-up most: Bullet (LinearMath, BulletCollision,
# BulletDynamics, single precision), HarfBuzz (with FreeType, without glib and graphite2) and
# Box2D. They come from Debian's own source packages, built with the options of each package's
# debian/rules and dpkg-buildflags' flags, so the code is the code of the shared libraries; only
# their own sources are built (no demos, extras or tests), and HarfBuzz compiles alongside Bullet.
# Each lands in a prefix of its own, keyed by the source version, the recipe and the compiler, so
# a second run (or a second clone) builds nothing:
#   ${SATCHEL_NATIVE_CACHE:-~/.cache/satchel-native}/<package>-<version>-<key>/{include,lib}
#
# Usage: scripts/native-deps.sh OUT.cmake   (writes the prefixes for CMake to read)
#
# A commit links the same libraries on every machine: when a package is neither in the cache nor
# to be had (no network, the archive does not serve it), the script stops and names what is
# missing, and CMake never falls back to Debian's shared libraries on its own. Distribution
# packagers who want the shared ones ask for them: cmake -DSATCHEL_SYSTEM_LIBS=ON, without this
# script.
set -euo pipefail

out=${1:?usage: scripts/native-deps.sh OUT.cmake}
cache=${SATCHEL_NATIVE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/satchel-native}
jobs=${SATCHEL_NATIVE_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
packages=(bullet harfbuzz box2d)
mkdir -p "$cache" "$(dirname "$out")"

log() { echo "native-deps: $*" >&2; }

declare -A found=()
write_out() {
    {
        echo "# Made by scripts/native-deps.sh: static builds of the libraries, one prefix each."
        for p in "${packages[@]}"; do
            [ -n "${found[$p]:-}" ] && echo "set(SATCHEL_NATIVE_${p^^} \"${found[$p]}\")"
        done
        true
    } >"$out.tmp"
    # Rewritten only when it changes: CMake re-configures when a file it read is newer.
    if cmp -s "$out.tmp" "$out"; then rm -f "$out.tmp"; else mv "$out.tmp" "$out"; fi
}
missing() {  # REASON PACKAGE...
    local reason=$1
    shift
    log "cannot build the static archives of $* ($reason)."
    log "  The desktop build links them, built from Debian's source packages, from $cache."
    log "  Run the configure once with network, or set SATCHEL_NATIVE_CACHE to a folder that holds"
    log "  them (a copy of ~/.cache/satchel-native from a machine that built them)."
    log "  To link Debian's shared libraries instead: cmake -DSATCHEL_SYSTEM_LIBS=ON, without this script."
    rm -f "$out"  # a file from an earlier run would name prefixes that were not checked now
    exit 1
}

# Two configures at once (two build folders, two clones) build each package once.
exec 9>"$cache/.lock"
flock 9

. "$(dirname "${BASH_SOURCE[0]}")/debian-source.sh"
sources_ready || missing "the Debian source lists cannot be had" "${packages[@]}"

# --- building -------------------------------------------------------------------------------------
# Debian's own flags (its packages build with hardening=+all), less what does not change the code:
# -g (debug information: compile time for no change in the code) and the prefix map of the build
# folder.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh | grep -E '^export (CPP|C|CXX)FLAGS=')"
debian_flags() { tr ' ' '\n' <<<"$1" | grep -v -e '^-g$' -e '^-ffile-prefix-map=' -e '^$' | tr '\n' ' '; }
cflags="$(debian_flags "$CPPFLAGS")$(debian_flags "$CFLAGS")"
cxxflags="$(debian_flags "$CPPFLAGS")$(debian_flags "$CXXFLAGS")"
unset CPPFLAGS CFLAGS CXXFLAGS  # CMake would add them once more
# What the recipes read from outside themselves: a change to any of it is a new key.
recipe_key="$cflags|$cxxflags|$(gcc -dumpfullversion)|$(g++ -dumpfullversion)"

cmake_static=(-G Ninja -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
              "-DCMAKE_C_FLAGS=$cflags" "-DCMAKE_CXX_FLAGS=$cxxflags")

build_bullet() {  # SRC PREFIX VERSION
    # debian/rules: single precision, RelWithDebInfo (-O2 -DNDEBUG, here without -g), the rest of
    # the options left at Bullet's defaults.
    cmake -S "$1" -B "$1/static" "${cmake_static[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
        -DUSE_DOUBLE_PRECISION=OFF -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
        -DBUILD_CPU_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF \
        -DINSTALL_LIBS=OFF >&2
    cmake --build "$1/static" -j"$jobs" --target BulletDynamics BulletCollision LinearMath >&2
    mkdir -p "$2/lib" "$2/include/bullet"
    cp "$1/static/src/BulletDynamics/libBulletDynamics.a" "$1/static/src/BulletCollision/libBulletCollision.a" \
        "$1/static/src/LinearMath/libLinearMath.a" "$2/lib/"
    (cd "$1/src" && find . -name '*.h' -exec cp --parents {} "$2/include/bullet/" \;)
}

build_harfbuzz() {  # SRC PREFIX VERSION
    # The library's one translation unit, with meson.build's C++ options and what its configure
    # step finds on Debian, less glib and graphite2: Unicode data comes from HarfBuzz's own tables
    # either way, and the engine shapes with its OpenType functions. Debian builds it without
    # NDEBUG (meson's plain build type); so does this.
    mkdir -p "$2/lib" "$2/include/harfbuzz"
    # shellcheck disable=SC2086  # the flags are words
    g++ $cxxflags -std=c++11 -pthread -fno-exceptions -fno-rtti -fno-threadsafe-statics \
        -fvisibility-inlines-hidden $(pkg-config --cflags freetype2) \
        -DHAVE_FREETYPE=1 -DHAVE_FT_GET_VAR_BLEND_COORDINATES=1 -DHAVE_FT_SET_VAR_BLEND_COORDINATES=1 \
        -DHAVE_FT_DONE_MM_VAR=1 -DHAVE_FT_GET_TRANSFORM=1 -DHAVE_PTHREAD=1 -DHAVE_UNISTD_H=1 \
        -DHAVE_SYS_MMAN_H=1 -DHAVE_STDBOOL_H=1 -DHAVE_ATEXIT=1 -DHAVE_MPROTECT=1 -DHAVE_SYSCONF=1 \
        -DHAVE_GETPAGESIZE=1 -DHAVE_MMAP=1 -DHAVE_ISATTY=1 -DHAVE_USELOCALE=1 -DHAVE_NEWLOCALE=1 \
        -c "$1/src/harfbuzz.cc" -o "$1/harfbuzz.o" >&2
    ar rcs "$2/lib/libharfbuzz.a" "$1/harfbuzz.o"
    cp "$1"/src/hb.h "$1"/src/hb-*.h "$2/include/harfbuzz/"
}

build_box2d() {  # SRC PREFIX VERSION
    # debian/rules: the library alone (no testbed), the build type left to dh (none: the flags alone).
    cmake -S "$1" -B "$1/static" "${cmake_static[@]}" -DCMAKE_BUILD_TYPE=None \
        -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF >&2
    cmake --build "$1/static" -j"$jobs" --target box2d >&2
    mkdir -p "$2/lib" "$2/include"
    cp "$(find "$1/static" -name libbox2d.a | head -n1)" "$2/lib/"
    cp -r "$1/include/box2d" "$2/include/"
}

# Sources are fetched one after the other (the archive is quick), the builds run side by side.
declare -A pending=()
pids=()
unavailable=()
started=$SECONDS
for p in "${packages[@]}"; do
    source_prefix "$p" "$recipe_key" || { unavailable+=("$p"); continue; }
    if [ -f "$prefix/.built" ]; then found[$p]=$prefix; continue; fi
    source_fetch "$p" || { unavailable+=("$p"); continue; }
    log "$p $version: building into $prefix"
    mkdir -p "$cache/logs"
    ( source_build "$p" "$src" "$prefix" "$version" ) >"$cache/logs/$p-$version.log" 2>&1 &
    pids+=($!)
    pending[$!]="$p $version $prefix"
done
failed=0
for pid in "${pids[@]}"; do
    read -r p v pre <<<"${pending[$pid]}"
    if wait "$pid"; then
        found[$p]=$pre
        tail -n1 "$cache/logs/$p-$v.log" >&2
    else
        log "$p $v: the build failed; its log ends:"
        tail -n 30 "$cache/logs/$p-$v.log" >&2
        failed=1
    fi
done
[ ${#pids[@]} -eq 0 ] || log "built in $((SECONDS - started)) s"
[ ${#unavailable[@]} -eq 0 ] || missing "their sources cannot be had" "${unavailable[@]}"
# A recipe that fails is a fault to mend, not a machine without network: it stops the configure.
[ "$failed" = 0 ] || exit 1
write_out
