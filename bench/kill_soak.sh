#!/usr/bin/env bash
# Killed at random moments: the real game, headless, plays by itself on a store on disk and is sent
# SIGKILL at a random moment, KILLS times over the same store. After each kill the store is checked
# whole (SQLite's integrity check, and the game's own open at the next start) and the level it
# holds is compared with the last win the game reported: every reported win is stored before its
# line is written, so a stored level below the last reported win plus one is a lost write.
#
#   bench/kill_soak.sh [BUILD] [KILLS] [MAX_SECONDS]     (defaults: build, 200, 2.0)
#
# Prints one line per damaged store or lost write, then the totals.
set -euo pipefail
BUILD=${1:-build}
KILLS=${2:-200}
MAX_SECONDS=${3:-2.0}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
GAME="$ROOT/$BUILD/bin/game"
[ -x "$GAME" ] || { echo "kill_soak: no $GAME; build first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "kill_soak: needs the sqlite3 program (package sqlite3)" >&2; exit 1; }

WORK=$(mktemp -d /tmp/kill-soak.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
STORE="$WORK/prefs.sqlite"
stored() { sqlite3 "$STORE" "SELECT value FROM prefs WHERE key = 'User_Level'" 2>/dev/null || true; }

damaged=0 lost=0 refused=0 wins=0 killedMidWrite=0
for i in $(seq "$KILLS"); do
  "$GAME" --headless --autoplay --content "$ROOT/content" --prefs "$STORE" --seconds 100000 2>"$WORK/log" &
  game=$!
  sleep "$(awk -v seed="$RANDOM" -v max="$MAX_SECONDS" 'BEGIN { srand(seed); printf "%.3f", 0.05 + rand() * max }')"
  kill -KILL "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null && { echo "run $i: ended before the kill" >&2; } || true
  if grep -q "preference store" "$WORK/log"; then
    refused=$((refused + 1))
    echo "run $i: the game refused the store: $(grep -m1 "preference store" "$WORK/log")"
  fi
  [ -f "$STORE" ] || continue
  check=$(sqlite3 "$STORE" "PRAGMA integrity_check" 2>&1 || true)
  if [ "$check" != "ok" ]; then
    damaged=$((damaged + 1))
    echo "run $i: damaged store: $check"
    cp "$STORE" "$ROOT/kill-soak-damaged-$i.sqlite" 2>/dev/null || true
  fi
  last=$(grep -o 'autoplay: level [0-9]* won' "$WORK/log" | tail -n 1 | grep -o '[0-9]*' || true)
  [ -n "$last" ] || continue
  wins=$((wins + $(grep -c 'autoplay: level [0-9]* won' "$WORK/log")))
  level=$(stored)
  if [ -z "$level" ] || [ "$level" -lt $((last + 1)) ]; then
    lost=$((lost + 1))
    echo "run $i: the last reported win was level $last, the store holds ${level:-nothing}"
  elif [ "$level" -gt $((last + 1)) ]; then
    killedMidWrite=$((killedMidWrite + 1))  # a win stored whose line the kill cut off
  fi
done
echo "kills: $KILLS, wins reported: $wins, stored level at the end: $(stored)"
echo "damaged stores: $damaged, stores the game refused: $refused, lost writes: $lost, wins stored but not yet reported: $killedMidWrite"
[ "$damaged" -eq 0 ] && [ "$refused" -eq 0 ] && [ "$lost" -eq 0 ]
