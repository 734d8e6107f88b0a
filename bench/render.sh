#!/bin/sh
# Drawing, on Mesa's software rasterizer at 540 x 960 offscreen, each program alone and pinned to
# one core (CORE, default 1) with llvmpipe drawing on the calling thread (LP_NUM_THREADS=0), so
# that the figures do not depend on what else the machine runs:
#  - start-up to the first drawn frame (whole process, median of RUNS);
#  - the game's frame (update + draw + glFinish) playing the heaviest shipped level, level 10, with
#    its draw calls per frame; and the bare renderer (bench/BareRender.cpp) drawing the same frames,
#    captured by that run, with the same meshes and shaders, instanced, with nothing else: the
#    ratio is what the engine adds to the least those frames cost.
set -eu
BUILD=${1:-build}
RUNS=${RUNS:-11}
CORE=${CORE:-1}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
GAME="$BUILD/bin/game"
BARE="$BUILD/bin/bare_render"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
PIN=""
command -v taskset >/dev/null 2>&1 && PIN="taskset -c $CORE"
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo "start-up to the first drawn frame: $PIN $GAME --offscreen --content content --frames 1 ($RUNS runs)"
$PIN "$GAME" --offscreen --quiet --content "$ROOT/content" --prefs "$TMP/p.sqlite" --frames 1 >/dev/null
i=0
while [ $i -lt "$RUNS" ]; do
  start=$(date +%s%N)
  $PIN "$GAME" --offscreen --quiet --content "$ROOT/content" --prefs "$TMP/p.sqlite" --frames 1 >/dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 )) >>"$TMP/start"
  i=$((i + 1))
done
echo "  median $(median <"$TMP/start") ms (target <= 250 ms)"

# Level 10 is the longest: random middles and the most segments.
"$GAME" --headless --quiet --content "$ROOT/content" --prefs "$TMP/h.sqlite" --frames 1 >/dev/null
python3 - "$TMP/h.sqlite" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("INSERT OR REPLACE INTO prefs VALUES ('User_Level', 10)")
c.commit()
PY
PLAY="--offscreen --quiet --content $ROOT/content --window 540x960 --dt 0.02 --input $ROOT/tests/levels/Level10.json"
echo "game frame, level 10: $PIN $GAME $PLAY --frames 600 --frame-times FILE --render-capture CAPTURE"
# shellcheck disable=SC2086
$PIN "$GAME" $PLAY --prefs "$TMP/h.sqlite" --frames 600 --frame-times "$TMP/frames" --render-capture "$TMP/capture" >/dev/null
game_ms=$(tail -n +11 "$TMP/frames" | awk '{print $1}' | median)
game_calls=$(tail -n +11 "$TMP/frames" | awk '{print $2}' | median)
echo "  median $game_ms ms per frame (target <= 4 ms), $game_calls draw calls per frame"

echo "bare renderer, the same 600 frames: $PIN $BARE CAPTURE"
set -- $($PIN "$BARE" "$TMP/capture")
bare_ms=$1
echo "  median $bare_ms ms per frame, $2 draw calls per frame"
awk -v g="$game_ms" -v b="$bare_ms" 'BEGIN { printf "  game / bare: %.2fx (target <= 1.25x)\n", (b > 0 ? g / b : 0) }'
