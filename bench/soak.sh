#!/usr/bin/env bash
# The autoplay soak: the real game, headless, plays LEVELS levels by itself (the shipped ten over
# and over, since the level manager repeats them past the last) while its resident memory is
# sampled. Memory that grows with the levels played is a leak.
#
#   bench/soak.sh [BUILD] [LEVELS] [EVERY]     (defaults: build, 1000, 100)
#
# Prints the resident set (VmRSS) each EVERY levels, then the peak (/usr/bin/time's maximum
# resident set size) and the growth from the first sample to the last.
set -euo pipefail
BUILD=${1:-build}
LEVELS=${2:-1000}
EVERY=${3:-100}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
GAME="$ROOT/$BUILD/bin/game"
[ -x "$GAME" ] || { echo "soak: no $GAME; build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "soak: needs /usr/bin/time (package time)" >&2; exit 1; }

WORK=$(mktemp -d /tmp/soak.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# A level takes at most about ten seconds of game time; the run is stopped once LEVELS are done.
SECONDS_OF_PLAY=$((LEVELS * 12))

start=$(date +%s.%N)
/usr/bin/time -f "%M" -o "$WORK/peak" "$GAME" --headless --autoplay --content "$ROOT/content" \
  --prefs "$WORK/prefs.sqlite" --now 2026-01-02T03:04:05 --seconds "$SECONDS_OF_PLAY" 2>"$WORK/log" &
timer=$!
game=""
for _ in $(seq 50); do game=$(pgrep -P "$timer" || true); [ -n "$game" ] && break; sleep 0.1; done
[ -n "$game" ] || { echo "soak: the game did not start" >&2; exit 1; }

rss() { awk -v k="${1:-VmRSS}:" '$1 == k {print $2}' "/proc/$game/status" 2>/dev/null || echo 0; }
played() { grep -c '^\[info\] autoplay: level' "$WORK/log" || true; }

printf "%8s %10s %12s %12s\n" levels seconds "VmRSS (kB)" "VmHWM (kB)"
next=$EVERY first="" last="" failed=0
while kill -0 "$game" 2>/dev/null; do
  n=$(played)
  if [ "$n" -ge "$next" ]; then
    r=$(rss)
    [ -z "$first" ] && first=$r
    last=$r
    printf "%8d %10.1f %12d %12d\n" "$n" "$(echo "$(date +%s.%N) - $start" | bc)" "$r" "$(rss VmHWM)"
    next=$((next + EVERY))
  fi
  if [ "$n" -ge "$LEVELS" ]; then kill "$game"; break; fi
  sleep 0.05
done
wait "$timer" || true

n=$(played)
failed=$(grep -c '^\[info\] autoplay: level .* failed' "$WORK/log" || true)
echo "levels played: $n (failed: $failed)"
echo "peak resident set (/usr/bin/time %M): $(tail -n 1 "$WORK/peak" | tr -dc 0-9) kB"
[ -n "$first" ] && echo "growth from level $EVERY to the last sample: $((last - first)) kB"
if [ "$n" -lt "$LEVELS" ]; then echo "soak: the game stopped after $n levels" >&2; tail -n 5 "$WORK/log" >&2; exit 1; fi
