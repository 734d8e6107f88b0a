#!/bin/bash
# The project's performance figures, as one table. Every program is measured alone, pinned to one
# core (CORE, default 1), in alternating rounds (ROUNDS, default 11): a program and the one it is
# compared with take turns, so that a slow spell of the machine hits both, and the median of each
# is shown. Rows:
#   - the physics scene, game frame against bare Bullet (bench/physics.sh, when present; its own
#     PHYSICS_ROUNDS, default 21);
#   - the physics scene's load, first frame and unload at 1,000, 5,000 and 20,000 bodies;
#   - level 10's frame: the shipped game playing its timeline, headless;
#   - a pointer event's hit test (a micro-benchmark);
#   - text layout of 200 characters against bare HarfBuzz shaping, and the shipped fonts' bytes;
#   - start-up to the first frame (wall time, CPU time, page faults) and its peak memory, against
#     bench/bare/BareStartup.cpp (also with process creation, a run of /bin/true, taken from both);
#   - the renderer's rows (bench/render.sh, when present);
#   - the page's rows (bench/web.sh: bytes per file, first drawn frame as a phone), after `make web`;
#   - per level, the worst frame of play against the median and the level's load (bench/hitches.sh);
#   - level 10's frame in instructions, under callgrind (CALLGRIND=0 leaves it out).
# Scripts called for rows of their own print them in the same four columns (see `row` below).
# EXTRAS=1 adds the other micro-benchmarks and the loads of two large generated scenes.
#
# usage: bench/run.sh [BUILD]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
ROUNDS=${ROUNDS:-11}
CORE=${CORE:-1}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
# Pinned once, here: every program started below inherits the core.
if [ -z "${SATCHEL_BENCH_PINNED:-}" ]; then
  SATCHEL_BENCH_PINNED=1 exec taskset -c "$CORE" "$0" "$@"
fi
GAME="$BUILD/bin/game"
BARE="$BUILD/bin/bare-startup"
CONTENT="$ROOT/content"
LEVEL10="$ROOT/tests/levels/Level10.json"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
export BUILD ROUNDS TMP

row() { printf '| %-46s | %15s | %15s | %7s |\n' "$1" "$2" "$3" "$4"; }
export -f row
now_us() { local t=${EPOCHREALTIME/./}; echo "$t"; }
# Microseconds one run of the command takes, its output thrown away.
time_us() {
  local a b
  a=$(now_us)
  "$@" >/dev/null 2>&1
  b=$(now_us)
  echo $((b - a))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v u="$1" 'BEGIN { printf "%.2f ms", u / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# The store the game plays level 10 from, and the one its start-up reads (made by a first run, so
# the timed runs start with stored data, like a player's).
"$GAME" --headless --quiet --content "$CONTENT" --prefs "$TMP/level.sqlite" --frames 1 >/dev/null
"$BUILD/bin/bench-set-pref" "$TMP/level.sqlite" User_Level 10
"$GAME" --headless --quiet --content "$CONTENT" --prefs "$TMP/start.sqlite" --frames 1 >/dev/null
LEVEL_FRAMES=540  # the timeline's 8.8 s and 2 s for the last shot to land, at 0.02 s a frame
# A won level is stored at once, so every run starts from a copy of the store made before any win.
cp "$TMP/level.sqlite" "$TMP/level-10.sqlite"
play() {
  rm -f "$TMP/level.sqlite-wal" "$TMP/level.sqlite-shm"
  cp "$TMP/level-10.sqlite" "$TMP/level.sqlite"
  "$GAME" --headless --quiet --content "$CONTENT" --prefs "$TMP/level.sqlite" --input "$LEVEL10" --dt 0.02 "$@"
}

echo "satchel benchmarks: $ROUNDS alternating rounds on core $CORE, medians"
row "measurement" "this game" "reference" "ratio"
row "----------------------------------------------" "---------------" "---------------" "-------"

# The physics rows on the same core; a host's neighbours move a big physics frame from one run to
# the next far more than the other rows, so these rows take more rounds.
if [ -x "$ROOT/bench/physics.sh" ]; then
  CORE="$CORE" ROUNDS="${PHYSICS_ROUNDS:-21}" "$ROOT/bench/physics.sh" "$BUILD"
fi

# A big scene's load (the boot), its first frame and its unload (the load of an empty scene), by
# the wall clock: each moment grows with the scene, and these rows show whether it grows linearly.
if [ -x "$BUILD/bin/benchmarks" ]; then
  "$BUILD/bin/benchmarks" --benchmark_filter='^BM_PhysicsScene' --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"BM_PhysicsScene/ {
      gsub(/"/, "", $1); split($1, a, "/"); sub(/^BM_PhysicsScene/, "", a[1])
      what = a[1] == "Load" ? "load (boot)" : a[1] == "FirstFrame" ? "first frame" : "unload"
      printf "| %-46s | %15s | %15s | %7s |\n", "physics scene " what ", " a[2] " bodies", sprintf("%.1f ms", $3), "", "" }'
fi

# Level 10: the whole run less a run of one frame, over the frames between.
: >"$TMP/level_full"
: >"$TMP/level_one"
for _ in $(seq "$ROUNDS"); do
  time_us play --frames "$LEVEL_FRAMES" >>"$TMP/level_full"
  time_us play --frames 1 >>"$TMP/level_one"
done
full=$(median <"$TMP/level_full")
one=$(median <"$TMP/level_one")
row "level 10 frame (headless, $LEVEL_FRAMES frames)" "$(awk -v f="$full" -v o="$one" -v n="$LEVEL_FRAMES" \
  'BEGIN { printf "%.3f ms", (f - o) / (n - 1) / 1000 }')" "" ""

if [ -x "$BUILD/bin/benchmarks" ]; then
  "$BUILD/bin/benchmarks" --benchmark_filter=BM_PointerEventHitTest --benchmark_format=csv \
    --benchmark_min_time=0.3 2>/dev/null | awk -F, '/^"BM_PointerEventHitTest/ {
      gsub(/"/, "", $1); split($1, a, "/"); ips = $7
      printf "| %-46s | %15s | %15s | %7s |\n", "hit test, " a[2] " rects among " a[3] " objects", sprintf("%.2f us/event", 1e6 / ips), "", "" }'
else
  row "hit test" "(no micro-benchmarks: SATCHEL_BENCH=OFF)" "" ""
fi

# Text: laying out a 200-character line (unwrapped, then wrapped at 800 units) against a bare
# HarfBuzz shape of it plus each glyph's metrics (bench/TextBench.cpp).
if [ -x "$BUILD/bin/benchmarks" ]; then
  "$BUILD/bin/benchmarks" --benchmark_filter='200Characters' --benchmark_format=csv --benchmark_min_time=0.3 \
    2>/dev/null | awk -F, '/^"BM_/ { gsub(/"/, "", $1); t[$1] = $4 } END {
      bare = t["BM_BareHarfBuzz_200Characters"]
      n = split("wrapped:0 wrapped:1", k, " ")
      for (i = 1; i <= n; i++) {
        v = t["BM_TextLayout_200Characters/" k[i]]
        printf "| %-46s | %15s | %15s | %7s |\n", "text, 200 chars, " (k[i] == "wrapped:0" ? "one line" : "wrapped") " vs HarfBuzz", \
          sprintf("%.1f us", v), sprintf("%.1f us", bare), (bare > 0 ? sprintf("%.2f", v / bare) : "-") } }'
fi
full_fonts=0
for f in /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
         /usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf; do
  if [ -f "$f" ]; then full_fonts=$((full_fonts + $(wc -c <"$f"))); fi
done
shipped_fonts=$(cat "$ROOT"/content/Fonts/*.ttf | wc -c)
row "shipped fonts (subset) vs the full faces" "$shipped_fonts B" "$full_fonts B" "$(ratio "$shipped_fonts" "$full_fonts")"

: >"$TMP/start_game"
: >"$TMP/start_bare"
: >"$TMP/start_none"
# Each run timed by bench-run-timed: its wall time from start to end, the CPU time it used and its
# page faults (the shell's own clock would add its fork and wait to the wall time). Without that
# helper (a build without the benchmarks), the shell's clock gives the wall time alone.
TIMED="$BUILD/bin/bench-run-timed"
start_run() {
  if [ -x "$TIMED" ]; then "$TIMED" "$@"; else echo "$(time_us "$@") - -"; fi
}
for _ in $(seq "$ROUNDS"); do
  start_run "$GAME" --headless --quiet --content "$CONTENT" --prefs "$TMP/start.sqlite" --frames 1 >>"$TMP/start_game"
  start_run "$BARE" "$CONTENT" "$TMP/bare.sqlite" >>"$TMP/start_bare"
  start_run /bin/true >>"$TMP/start_none"
done
# The median of one column (1 wall, 2 CPU, 3 page faults) of a program's runs.
col() { awk -v c="$2" '{ print $c }' "$TMP/start_$1" | median; }
own() { awk -v a="$1" -v b="$2" 'BEGIN { print a - b }'; }
# A measure's two rows: the programs as run, then less what starting any process costs (/bin/true,
# timed in the same rounds), the part of start-up that is the programs' own.
start_rows() {
  local what=$1 c=$2 game bare none
  game=$(col game "$c")
  bare=$(col bare "$c")
  none=$(col none "$c")
  row "$what" "$(ms "$game")" "$(ms "$bare")" "$(ratio "$game" "$bare")"
  row "  less process creation ($(ms "$none"))" "$(ms "$(own "$game" "$none")")" "$(ms "$(own "$bare" "$none")")" \
    "$(ratio "$(own "$game" "$none")" "$(own "$bare" "$none")")"
}
start_rows "start-up to the first frame vs bare, wall" 1
if [ -x "$TIMED" ]; then
  start_rows "start-up, CPU time (user + system)" 2
  row "start-up page faults (/bin/true $(col none 3))" "$(col game 3)" "$(col bare 3)" "$(ratio "$(col game 3)" "$(col bare 3)")"
fi
game_kib=$(/usr/bin/time -f %M "$GAME" --headless --quiet --content "$CONTENT" --prefs "$TMP/start.sqlite" --frames 1 2>&1 >/dev/null | tail -1)
bare_kib=$(/usr/bin/time -f %M "$BARE" "$CONTENT" "$TMP/bare.sqlite" 2>&1 >/dev/null | tail -1)
row "start-up peak memory (max resident set)" "$(awk -v k="$game_kib" 'BEGIN { printf "%.1f MiB", k / 1024 }')" \
  "$(awk -v k="$bare_kib" 'BEGIN { printf "%.1f MiB", k / 1024 }')" "$(ratio "$game_kib" "$bare_kib")"
row "shared libraries loaded at start-up" "$(ldd "$GAME" | wc -l)" "$(ldd "$BARE" | wc -l)" ""

if [ -x "$ROOT/bench/render.sh" ]; then
  CORE="$CORE" "$ROOT/bench/render.sh" "$BUILD"
fi

if [ -x "$ROOT/bench/hitches.sh" ]; then
  CORE="$CORE" "$ROOT/bench/hitches.sh" "$BUILD"
fi

# The page's rows, when the browser build is there (`make web`); WEB_BENCH=0 leaves them out.
if [ "${WEB_BENCH:-1}" != 0 ] && [ -f "$BUILD/web/game.wasm" ]; then
  echo
  # Unpinned: the browser runs its compositor and its rasterizer on threads of their own.
  taskset -c "0-$(($(nproc) - 1))" "$ROOT/bench/web.sh" "$BUILD"
fi

if [ "${CALLGRIND:-1}" != 0 ] && command -v valgrind >/dev/null; then
  "$ROOT/bench/callgrind_level.sh" "$GAME" | while read -r per_frame; do
    row "level 10 frame, callgrind instructions" "$per_frame Ir" "" ""
  done
fi

if [ "${EXTRAS:-0}" != 0 ]; then
  echo
  [ -x "$BUILD/bin/benchmarks" ] && "$BUILD/bin/benchmarks" --benchmark_min_time=0.5
  echo
  echo "load and dump of large scenes (bench/big_scenes.sh): a chain 5,000 deep, 100,000 roots"
  "$ROOT/bench/big_scenes.sh" "$TMP/big"
  for kind in deep flat; do
    /usr/bin/time -f "  $kind: %e s, peak memory (maximum resident set) %M KiB" \
      "$GAME" --headless --quiet --content "$TMP/big/$kind" --prefs "$TMP/$kind.sqlite" --frames 1 \
      --dump "$TMP/$kind.json" >/dev/null
  done
fi
