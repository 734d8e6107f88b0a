#!/bin/sh
# The physics scene (capsules walking on a static box, one sphere trigger per ten bodies, one
# 0.02 s step per frame) at 200, 1,000, 5,000 and 20,000 bodies: the game's frame, the best hand-written
# Bullet setup of it (bench/PhysicsBench.cpp) and, when godot3-server is installed
# (`make bench-peer`), Godot 3 running bench/peer/. Each program runs alone, pinned to one core,
# in alternating rounds; a row shows the median of the rounds. The figures are CPU time per frame:
# on a shared machine the wall clock also counts the waits for a core. Builds nothing.
#
#   bench/physics.sh [BUILD]     ROUNDS (5), CORE (the last one), SIZES ("200 1000 5000 20000")
set -eu
BUILD=${1:-build}
ROUNDS=${ROUNDS:-5}
# The machine's last core by default (`nproc --all`: inside a pinned process plain nproc says 1).
CORE=${CORE:-$(($(nproc --all) - 1))}
SIZES=${SIZES:-"200 1000 5000 20000"}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BENCH="$BUILD/bin/benchmarks"
GODOT=$(command -v godot3-server || true)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

if [ ! -x "$BENCH" ]; then
  echo "no $BENCH (build with SATCHEL_BENCH=ON first)" >&2
  exit 1
fi

# One benchmark alone in its process: prints its CPU milliseconds per frame.
bench_ms() {
  taskset -c "$CORE" "$BENCH" --benchmark_filter="^$1/" --benchmark_format=csv 2>/dev/null |
    awk -F, -v name="\"$1/" 'index($1, name) == 1 { print $4 }'
}
# Godot 3 on the same scene, timed the same way (CPU time of the frames after the same settling).
godot_ms() {
  taskset -c "$CORE" "$GODOT" --no-window --fixed-fps 50 --path "$ROOT/bench/peer" -- "bodies=$1" 2>&1 |
    awk -F= '/^ms_per_frame=/ { print $2 }'
}
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

round=1
while [ "$round" -le "$ROUNDS" ]; do
  for n in $SIZES; do
    bench_ms "BM_PhysicsGameFrame/$n" >>"$TMP/game-$n"
    bench_ms "BM_PhysicsBareBullet/$n" >>"$TMP/bare-$n"
    [ -n "$GODOT" ] && godot_ms "$n" >>"$TMP/godot-$n"
  done
  round=$((round + 1))
done

echo "physics scene, median of $ROUNDS alternating rounds, each program alone on core $CORE"
printf '%8s %10s %10s %7s %10s\n' bodies "game ms" "bare ms" ratio "Godot ms"
for n in $SIZES; do
  g=$(median "$TMP/game-$n")
  b=$(median "$TMP/bare-$n")
  p="-"
  [ -s "$TMP/godot-$n" ] && p=$(median "$TMP/godot-$n")
  printf '%8s %10.3f %10.3f %7.2f %10s\n' "$n" "$g" "$b" "$(echo "$g $b" | awk '{ print $1 / $2 }')" "$p"
done
[ -n "$GODOT" ] || echo "(no godot3-server: \`make bench-peer\` installs it)"
