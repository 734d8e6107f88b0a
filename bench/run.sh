#!/bin/sh
# Benchmarks: the micro-benchmarks, then the headless runner's start-up to its first frame
# (whole process, median of several runs) and its peak memory, on the test content, then the load
# and dump of two large generated scenes.
set -eu
BUILD=${1:-build}
RUNS=${RUNS:-21}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
GAME="$BUILD/bin/game"
CONTENT="$ROOT/tests/content"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

if [ -x "$BUILD/bin/benchmarks" ]; then
  "$BUILD/bin/benchmarks" --benchmark_min_time=0.5
else
  echo "no micro-benchmarks in $BUILD (configured with SATCHEL_BENCH=OFF?)"
fi

echo
echo "start-up to the first frame: $GAME --headless --content tests/content --frames 1 ($RUNS runs)"
# A first run creates the store, so the timed runs measure a start with stored data, like a player's.
"$GAME" --headless --quiet --content "$CONTENT" --prefs "$TMP/prefs.sqlite" --frames 1 >/dev/null
i=0
while [ $i -lt "$RUNS" ]; do
  start=$(date +%s%N)
  "$GAME" --headless --quiet --content "$CONTENT" --prefs "$TMP/prefs.sqlite" --frames 1 >/dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 )) >>"$TMP/times"
  i=$((i + 1))
done
sort -n "$TMP/times" | awk '{ t[NR] = $1 } END {
  m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
  printf "  median %.2f ms, fastest %.2f ms, slowest %.2f ms\n", m / 1000, t[1] / 1000, t[NR] / 1000 }'

/usr/bin/time -f "  peak memory (maximum resident set) %M KiB" \
  "$GAME" --headless --quiet --content "$CONTENT" --prefs "$TMP/prefs.sqlite" --frames 1 >/dev/null

echo
echo "load and dump of large scenes (bench/big_scenes.sh): a chain 5,000 deep, 100,000 roots"
"$ROOT/bench/big_scenes.sh" "$TMP/big"
for kind in deep flat; do
  /usr/bin/time -f "  $kind: %e s, peak memory (maximum resident set) %M KiB" \
    "$GAME" --headless --quiet --content "$TMP/big/$kind" --prefs "$TMP/$kind.sqlite" --frames 1 \
    --dump "$TMP/$kind.json" >/dev/null
done

"$(dirname "$0")/render.sh" "$BUILD"
