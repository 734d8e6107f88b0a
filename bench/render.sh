#!/bin/sh
# Drawing, on Mesa's software rasterizer at 540 x 960 offscreen, each program alone and pinned to
# one core (CORE, default 1) with llvmpipe drawing on the calling thread (LP_NUM_THREADS=0), so
# that the figures do not depend on what else the machine runs:
#  - start-up to the first drawn frame (whole process, median of RUNS);
#  - the game's frame (update + draw + glFinish) on each screen its runs pass through: the start
#    screen left alone, then level 10 (the heaviest shipped level) played by its timeline through
#    playing, aiming and the level's end; and the bare renderer (bench/BareRender.cpp) drawing the
#    same frames, captured by an untimed run, with the same meshes and shaders, instanced, with
#    nothing else: the ratio is what the engine adds to the least those frames cost.
# The game and the bare renderer take turns for ROUNDS rounds, so that a slow spell of the machine
# hits both; the timed runs capture nothing. Each screen shows the median over the rounds of each
# round's median and 99th percentile frame (the first ten frames of a run left out: they compile
# shaders' variants and fill caches). The stores live under TMPDIR: on a busy disk the game's synced
# write of the store when a level is won stalls that frame by several milliseconds, which
# TMPDIR=/dev/shm leaves out to show the drawing alone.
set -eu
BUILD=${1:-build}
RUNS=${RUNS:-11}
ROUNDS=${ROUNDS:-5}
CORE=${CORE:-1}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
GAME="$BUILD/bin/game"
BARE="$BUILD/bin/bare_render"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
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

# A store whose next level is 10 (the longest: random middles and the most segments). Every run
# starts from a fresh copy of it: a won level moves the stored level on.
"$GAME" --headless --quiet --content "$ROOT/content" --prefs "$TMP/store.sqlite" --frames 1 >/dev/null
python3 - "$TMP/store.sqlite" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("INSERT OR REPLACE INTO prefs VALUES ('User_Level', 10)")
c.commit()
PY
# Long enough for level 10's timeline to reach its end (the complete panel shows about a second
# after the last enemy's slow fall) and stay there a while.
FRAMES=${FRAMES:-900}
LEVEL="--input $ROOT/tests/levels/Level10.json"
# game ARGS...: one run of FRAMES frames at 540 x 960 from a fresh store.
game() {
  cp "$TMP/store.sqlite" "$TMP/run.sqlite"
  $PIN "$GAME" --offscreen --quiet --content "$ROOT/content" --window 540x960 --dt 0.02 --prefs "$TMP/run.sqlite" \
    --frames "$FRAMES" "$@" >/dev/null
}

# Which screen each frame of level 10's run shows, from headless runs of the same timeline: after
# how many frames each of the game's events had been raised how many times.
python3 - "$GAME" "$ROOT/content" "$TMP/store.sqlite" "$ROOT/tests/levels/Level10.json" $FRAMES "$TMP" >"$TMP/screens" <<'PY'
import json, shutil, subprocess, sys
game, content, store, timeline, frames, tmp = sys.argv[1:7]
frames = int(frames)
cache = {}
def counts(k):
    if k not in cache:
        shutil.copy(store, tmp + "/label.sqlite")
        subprocess.run([game, "--headless", "--quiet", "--content", content, "--prefs", tmp + "/label.sqlite",
                        "--dt", "0.02", "--input", timeline, "--frames", str(k), "--dump", tmp + "/label.json"],
                       check=True, stdout=subprocess.DEVNULL)
        a = json.load(open(tmp + "/label.json"))["assets"]
        cache[k] = {e: a.get("Events/" + e, {}).get("state", {}).get("raised", 0)
                    for e in ("StartPlaying", "OnAim", "ReleaseAim", "Completed", "Failed")}
    return cache[k]
def first(event, n):  # the least k after which `event` had been raised n times (frames + 1: never)
    lo, hi = 0, frames + 1
    while lo < hi:
        mid = (lo + hi) // 2
        if mid <= frames and counts(mid)[event] >= n: hi = mid
        else: lo = mid + 1
    return lo
final = counts(frames)
at = {e: [first(e, n) for n in range(1, final[e] + 1)] for e in final}
def raised(e, f): return sum(1 for k in at[e] if k <= f + 1)
for f in range(frames):
    if raised("Completed", f): s = "complete"
    elif raised("Failed", f): s = "failed"
    elif not raised("StartPlaying", f): s = "start"
    elif raised("OnAim", f) > raised("ReleaseAim", f): s = "aiming"
    else: s = "playing"
    print(s)
PY
# The start screen left alone: every frame of a run with no input.
yes start | head -n $FRAMES >"$TMP/screens-start"

echo "captures (untimed): $PIN $GAME --offscreen --window 540x960 --dt 0.02 [--input Level10.json] --frames $FRAMES --render-capture FILE"
game --render-capture "$TMP/capture-start"
# shellcheck disable=SC2086
game $LEVEL --render-capture "$TMP/capture-level"

echo "timed: $PIN $GAME ... --frame-times FILE, then $PIN $BARE CAPTURE TIMES, alternating, $ROUNDS rounds"
round=1
while [ "$round" -le "$ROUNDS" ]; do
  for run in start level; do
    if [ $run = level ]; then
      # shellcheck disable=SC2086
      game $LEVEL --frame-times "$TMP/game-$run-$round"
    else
      game --frame-times "$TMP/game-$run-$round"
    fi
    $PIN "$BARE" "$TMP/capture-$run" "$TMP/bare-$run-$round" >/dev/null
  done
  round=$((round + 1))
done

# Per program, run and round: each screen's median and 99th percentile ms, and its median and most
# draw calls per frame (shadows and particles are one draw each per kind, so shots and blasts show).
python3 - "$TMP" "$ROUNDS" <<'PY'
import statistics, sys
tmp, rounds = sys.argv[1], int(sys.argv[2])
def pct(v, p):
    v = sorted(v)
    return v[min(len(v) - 1, int(p / 100 * len(v)))]
rows = {}  # screen -> program -> [(median, p99, calls)] per round
fastest = {}  # screen -> program -> each frame's least ms over the rounds
order = []
for run, labels in (("start", "screens-start"), ("level", "screens")):
    screens = open(f"{tmp}/{labels}").read().split()
    for prog in ("game", "bare"):
        for r in range(1, rounds + 1):
            lines = [l.split() for l in open(f"{tmp}/{prog}-{run}-{r}")]
            least = fastest.setdefault((run, prog), {})
            for i, (ms, _) in enumerate(lines):
                if 10 <= i < len(screens): least[i] = min(least.get(i, float("inf")), float(ms))
            by = {}
            for i, (ms, calls) in enumerate(lines):
                if i < 10 or i >= len(screens): continue
                by.setdefault(screens[i], []).append((float(ms), int(calls)))
            for s, v in by.items():
                if s not in order: order.append(s)
                t = [x[0] for x in v]
                rows.setdefault(s, {}).setdefault(prog, []).append(
                    (statistics.median(t), pct(t, 99), statistics.median(x[1] for x in v), len(v), max(x[1] for x in v)))
print(f"per screen, median over {rounds} rounds of each run's median / 99th percentile frame (ms)")
# Every round draws the same frames, so a frame's least time over the rounds is its own cost with
# whatever else the core ran at that moment left out: on a shared machine a neighbour's time slice
# lands on some frame of every round, and a screen of few frames (aiming) shows it as its p99.
least = {}
for run, labels in (("start", "screens-start"), ("level", "screens")):
    screens = open(f"{tmp}/{labels}").read().split()
    for prog in ("game", "bare"):
        for i, ms in fastest.get((run, prog), {}).items():
            least.setdefault(screens[i], {}).setdefault(prog, []).append(ms)
print(f"{'screen':>9} {'frames':>6} {'game med':>9} {'game p99':>9} {'bare med':>9} {'bare p99':>9} {'med x':>6} {'p99 x':>6} {'calls':>6} {'most':>5} {'least p99':>10} {'bare':>6} {'x':>5}")
for s in order:
    g, b = rows[s]["game"], rows[s]["bare"]
    m = lambda v, k: statistics.median(x[k] for x in v)
    gm, gp, bm, bp = m(g, 0), m(g, 1), m(b, 0), m(b, 1)
    lg, lb = pct(least[s]["game"], 99), pct(least[s]["bare"], 99)
    print(f"{s:>9} {int(m(g, 3)):>6} {gm:>9.3f} {gp:>9.3f} {bm:>9.3f} {bp:>9.3f} {gm / bm:>6.2f} {gp / bp:>6.2f} {int(m(g, 2)):>6} {max(x[4] for x in g):>5} {lg:>10.3f} {lb:>6.3f} {lg / lb:>5.2f}")
print("targets: game frame <= 4 ms, game / bare <= 1.25x; calls: median and most draw calls per game frame;")
print("least p99: the 99th percentile over the screen's frames of each frame's least time over the rounds")
PY
