#!/bin/sh
# Drawing: start-up to the first drawn frame offscreen, and the frame time (update + draw + GPU
# finish) of the heaviest shipped level at 540 x 960 on Mesa's software rasterizer, with the draw
# calls per frame. Medians.
set -eu
BUILD=${1:-build}
RUNS=${RUNS:-11}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
GAME="$BUILD/bin/game"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo "start-up to the first drawn frame: $GAME --offscreen --content content --frames 1 ($RUNS runs)"
"$GAME" --offscreen --quiet --content "$ROOT/content" --prefs "$TMP/p.sqlite" --frames 1 >/dev/null
i=0
while [ $i -lt "$RUNS" ]; do
  start=$(date +%s%N)
  "$GAME" --offscreen --quiet --content "$ROOT/content" --prefs "$TMP/p.sqlite" --frames 1 >/dev/null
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
echo "frame time, level 10 at 540x960 offscreen: $GAME --offscreen --window 540x960 --input tests/levels/Level10.json --frames 600 --frame-times FILE"
"$GAME" --offscreen --quiet --content "$ROOT/content" --prefs "$TMP/h.sqlite" --window 540x960 \
  --input "$ROOT/tests/levels/Level10.json" --frames 600 --frame-times "$TMP/frames" >/dev/null
tail -n +11 "$TMP/frames" | awk '{print $1}' | median | xargs printf "  median %s ms per frame (target <= 4 ms)\n"
tail -n +11 "$TMP/frames" | awk '{print $2}' | median | xargs printf "  draw calls per frame: %s\n"
