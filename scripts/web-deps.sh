#!/usr/bin/env bash
# Builds for WebAssembly the libraries the game links that Debian ships no wasm build of, from
# Debian's own source packages, at -Oz. Each lands in a prefix of its own under the cache folder,
# keyed by the source package's version, so a second run (or a second clone) rebuilds nothing:
#   ${SATCHEL_WEB_CACHE:-~/.cache/satchel-web}/<package>-<version>/{include,lib,lib/pkgconfig}
# Header-only libraries (glm, nlohmann-json, stb, fmt in header-only mode, CLI11) are not built:
# the web build reads them from /usr/include.
#
# Usage: scripts/web-deps.sh OUT.cmake    (writes the prefixes for the web build's CMake to read)
set -euo pipefail

out=${1:?usage: scripts/web-deps.sh OUT.cmake}
cache=${SATCHEL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/satchel-web}
jobs=${SATCHEL_WEB_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
packages=(bullet box2d pugixml sqlite3 freetype harfbuzz fribidi)
mkdir -p "$cache"
command -v emcc >/dev/null || { echo "web-deps: emcc is missing (apt-get install emscripten)" >&2; exit 1; }
# emcc's JS optimizer needs acorn on node's path (the Makefile installs it into the build folder).
node -e 'require("acorn")' 2>/dev/null || { echo "web-deps: node cannot find acorn (set NODE_PATH)" >&2; exit 1; }

log() { echo "web-deps: $*" >&2; }

# Sources, versions and the cache's keys: shared with scripts/native-deps.sh.
. "$(dirname "$0")/debian-source.sh"
sources_ready || exit 1

# --- building -------------------------------------------------------------------------------------
oz=(-Oz)
cm_common=(-G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_C_FLAGS_MINSIZEREL=-Oz -DCMAKE_CXX_FLAGS_MINSIZEREL=-Oz
           -DBUILD_SHARED_LIBS=OFF)

write_pc() {  # write_pc PREFIX NAME VERSION LIBS CFLAGS [REQUIRES]
    mkdir -p "$1/lib/pkgconfig"
    cat >"$1/lib/pkgconfig/$2.pc" <<EOF
prefix=$1
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $2
Description: $2 built for WebAssembly from Debian's source package
Version: $3
Requires: ${6:-}
Libs: -L\${libdir} $4
Cflags: $5
EOF
}

build_bullet() {  # SRC PREFIX
    emcmake cmake -S "$1" -B "$1/wasm" "${cm_common[@]}" -DBUILD_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF \
        -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
        -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
        -DBUILD_BULLET3=OFF -DINSTALL_LIBS=OFF >&2
    cmake --build "$1/wasm" -j"$jobs" --target BulletSoftBody BulletDynamics BulletCollision LinearMath >&2
    mkdir -p "$2/lib" "$2/include/bullet"
    find "$1/wasm/src" -name '*.a' -exec cp {} "$2/lib/" \;
    (cd "$1/src" && find . -name '*.h' -exec cp --parents {} "$2/include/bullet/" \;)
    write_pc "$2" bullet 3.24 "-lBulletSoftBody -lBulletDynamics -lBulletCollision -lLinearMath" "-I\${includedir}/bullet"
}

build_box2d() {
    emcmake cmake -S "$1" -B "$1/wasm" "${cm_common[@]}" -DCMAKE_INSTALL_PREFIX="$2" \
        -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF >&2
    cmake --build "$1/wasm" -j"$jobs" --target install >&2
}

build_pugixml() {
    # With exceptions, like the desktop's: a malformed document must come back as an error.
    emcmake cmake -S "$1" -B "$1/wasm" "${cm_common[@]}" -DCMAKE_INSTALL_PREFIX="$2" -DPUGIXML_BUILD_TESTS=OFF \
        -DCMAKE_CXX_FLAGS=-fexceptions >&2
    cmake --build "$1/wasm" -j"$jobs" --target install >&2
}

build_sqlite3() {
    # The amalgamation is made by the source tree's tcl scripts, natively; then compiled for wasm.
    # No threads in the browser, no extensions to load; the journal mode is the store's choice.
    # Left out besides: what engine/prefs never asks of SQLite (its statements, pragmas and calls are
    # all there is to keep: a table WITHOUT ROWID with a CHECK, an upsert, the schema and pager
    # pragmas, quick_check, sqlite3_compileoption_used). Some of these change the grammar, so the
    # parser and the keyword table are generated with them too (OPTS at `make sqlite3.c`).
    local opts=(-DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_DEPRECATED -DSQLITE_DQS=0
        -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_USE_ALLOCA -DSQLITE_OMIT_WAL
        -DSQLITE_OMIT_JSON -DSQLITE_OMIT_ALTERTABLE -DSQLITE_OMIT_ANALYZE
        -DSQLITE_OMIT_AUTHORIZATION -DSQLITE_OMIT_AUTOINCREMENT -DSQLITE_OMIT_AUTOVACUUM
        -DSQLITE_OMIT_BLOB_LITERAL -DSQLITE_OMIT_CTE -DSQLITE_OMIT_DATETIME_FUNCS -DSQLITE_OMIT_DECLTYPE
        -DSQLITE_OMIT_DESERIALIZE -DSQLITE_OMIT_EXPLAIN -DSQLITE_OMIT_FOREIGN_KEY -DSQLITE_OMIT_GET_TABLE
        -DSQLITE_OMIT_INCRBLOB -DSQLITE_OMIT_INTROSPECTION_PRAGMAS -DSQLITE_OMIT_PROGRESS_CALLBACK
        -DSQLITE_OMIT_REINDEX -DSQLITE_OMIT_TCL_VARIABLE -DSQLITE_OMIT_TRACE -DSQLITE_OMIT_TRIGGER
        -DSQLITE_OMIT_UTF16 -DSQLITE_OMIT_VIEW -DSQLITE_OMIT_VIRTUALTABLE -DSQLITE_OMIT_WINDOWFUNC
        -DSQLITE_OMIT_XFER_OPT -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_GENERATED_COLUMNS
        -DSQLITE_OMIT_CASE_SENSITIVE_LIKE_PRAGMA -DSQLITE_OMIT_AUTOMATIC_INDEX -DSQLITE_OMIT_LIKE_OPTIMIZATION
        -DSQLITE_OMIT_OR_OPTIMIZATION -DSQLITE_OMIT_BETWEEN_OPTIMIZATION -DSQLITE_OMIT_QUICKBALANCE
        -DSQLITE_OMIT_HEX_INTEGER -DSQLITE_OMIT_LOOKASIDE -DSQLITE_UNTESTABLE -DSQLITE_MAX_EXPR_DEPTH=0
        -DSQLITE_OMIT_FLAG_PRAGMAS -DSQLITE_OMIT_SCHEMA_PRAGMAS -DSQLITE_OMIT_CAST)
    (cd "$1" && mkdir -p native && cd native && ../configure --disable-tcl >&2 &&
        make sqlite3.c sqlite3.h OPTS="${opts[*]}" >&2)
    mkdir -p "$2/lib" "$2/include"
    # As bitcode, so the link-time optimization of the game reaches into it as well.
    emcc "${oz[@]}" -flto -c "$1/native/sqlite3.c" -o "$1/native/sqlite3.o" "${opts[@]}" >&2
    emar rcs "$2/lib/libsqlite3.a" "$1/native/sqlite3.o"
    cp "$1/native/sqlite3.h" "$1/src/sqlite3ext.h" "$2/include/" 2>/dev/null || cp "$1/native/sqlite3.h" "$2/include/"
    write_pc "$2" sqlite3 "$3" -lsqlite3 "-I\${includedir}"
}

build_freetype() {
    # TrueType fonts only: the TrueType driver, the sfnt tables and the anti-aliasing rasterizer.
    local cfg=$1/wasm-config
    mkdir -p "$cfg/freetype/config" "$2/lib" "$2/include"
    cat >"$cfg/freetype/config/ftmodule.h" <<'EOF'
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
EOF
    # No compressed or PNG-bitmap fonts: the content ships plain TrueType, and the browser build has
    # no zlib, libpng or brotli to lend them.
    # Nor the TrueType bytecode interpreter: the engine loads every glyph unhinted or unscaled, and
    # the interpreter runs only for hinting.
    sed -E 's@^#define (FT_CONFIG_OPTION_USE_(ZLIB|PNG|BZIP2|BROTLI|HARFBUZZ)|TT_CONFIG_OPTION_BYTECODE_INTERPRETER)\b@/* #undef \1 */@' \
        "$1/include/freetype/config/ftoption.h" >"$cfg/freetype/config/ftoption.h"
    local objs=()
    for s in base/ftsystem base/ftinit base/ftdebug base/ftbase base/ftbbox base/ftglyph base/ftbitmap \
             base/ftmm base/ftsynth truetype/truetype sfnt/sfnt smooth/smooth; do
        emcc "${oz[@]}" -DFT2_BUILD_LIBRARY -I"$cfg" -I"$1/include" -c "$1/src/$s.c" -o "$cfg/${s//\//_}.o" >&2
        objs+=("$cfg/${s//\//_}.o")
    done
    emar rcs "$2/lib/libfreetype.a" "${objs[@]}"
    cp -r "$1/include/." "$2/include/freetype2/"
    cp "$cfg/freetype/config/ftmodule.h" "$cfg/freetype/config/ftoption.h" "$2/include/freetype2/freetype/config/"
    write_pc "$2" freetype2 "$3" -lfreetype "-I\${includedir}/freetype2"
}

build_harfbuzz() {
    # One translation unit, cut down with HB_TINY, with the FreeType glue the text code uses.
    # The FreeType of this run: the cache may hold builds of older recipes beside it.
    local ft="" p
    for p in "${prefixes[@]}"; do case $p in "$cache"/freetype-*) ft=$p/include/freetype2 ;; esac; done
    [ -n "$ft" ] || { log "harfbuzz: FreeType was not built"; return 1; }
    mkdir -p "$2/lib" "$2/include/harfbuzz"
    em++ "${oz[@]}" -std=c++11 -fno-exceptions -fno-rtti -DHB_TINY -DHAVE_FREETYPE=1 -DHAVE_FT_GET_VAR_BLEND_COORDINATES=1 \
        -DHAVE_FT_SET_VAR_BLEND_COORDINATES=1 -DHAVE_FT_DONE_MM_VAR=1 -DHAVE_FT_GET_TRANSFORM=1 \
        -I"$ft" -c "$1/src/harfbuzz.cc" -o "$1/harfbuzz.o" >&2
    emar rcs "$2/lib/libharfbuzz.a" "$1/harfbuzz.o"
    cp "$1"/src/hb.h "$1"/src/hb-*.h "$2/include/harfbuzz/"
    write_pc "$2" harfbuzz "$3" -lharfbuzz "-I\${includedir}/harfbuzz" freetype2
}

build_fribidi() {
    # Its config.sub does not know the emscripten triple: configured as a 32-bit Linux host, which
    # is what wasm32 looks like to it (ILP32, little-endian).
    (cd "$1" && emconfigure ./configure --host=i686-pc-linux-gnu --build="$(gcc -dumpmachine)" \
        --disable-shared --enable-static --disable-debug --disable-deprecated --prefix="$2" CFLAGS=-Oz >&2 &&
        emmake make -j"$jobs" -C lib install >&2)
    mkdir -p "$2/lib/pkgconfig"
    [ -f "$2/lib/pkgconfig/fribidi.pc" ] || cp "$1/fribidi.pc" "$2/lib/pkgconfig/"
}

prefixes=()
for p in "${packages[@]}"; do
    source_prefix "$p" || exit 1
    [ -f "$prefix/.built" ] && { prefixes+=("$prefix"); continue; }
    # A source the archive lists but does not serve leaves the package out: the web build fails at
    # configure time only if the code links it.
    source_fetch "$p" || { log "$p $version: not built"; continue; }
    log "$p $version: building for wasm into $prefix"
    source_build "$p" "$src" "$prefix" "$version"
    prefixes+=("$prefix")
done

{
    echo "# Made by scripts/web-deps.sh: the wasm builds of the libraries, one prefix each."
    echo "set(SATCHEL_WEB_PREFIXES"
    printf '  "%s"\n' "${prefixes[@]}"
    echo ")"
} >"$out.tmp"
mv "$out.tmp" "$out"
