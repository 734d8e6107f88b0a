#!/bin/bash
# Instructions per frame of level 10, counted by callgrind (the count does not vary with the
# machine's load, unlike a timing): the shipped game plays tests/levels/Level10.json headless for
# 540 frames of 0.02 s, and only what runs inside Engine::step is counted.
#
# usage: bench/callgrind_level.sh GAME [CONTENT]   prints the instructions per frame
set -euo pipefail
GAME=$1
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CONTENT=${2:-$ROOT/content}
FRAMES=540
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
SET_PREF="$(dirname "$GAME")/bench-set-pref"
"$GAME" --headless --quiet --content "$CONTENT" --prefs "$TMP/prefs.sqlite" --frames 1 >/dev/null
"$SET_PREF" "$TMP/prefs.sqlite" User_Level 10
valgrind --tool=callgrind --callgrind-out-file="$TMP/level.cg" "--toggle-collect=engine::Engine::step(double)" \
  "$GAME" --headless --quiet --content "$CONTENT" --prefs "$TMP/prefs.sqlite" \
  --input "$ROOT/tests/levels/Level10.json" --dt 0.02 --frames "$FRAMES" 2>"$TMP/log" >/dev/null
awk -v n="$FRAMES" '/Collected :/ { printf "%d\n", $NF / n }' "$TMP/log"
