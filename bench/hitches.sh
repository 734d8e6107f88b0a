#!/bin/bash
# What a player feels as a hitch, per shipped level, headless and drawn (offscreen at 540 x 960 on
# Mesa's software rasterizer, LP_NUM_THREADS=0), each program alone and pinned to one core (CORE):
#  - the frames of play, from the level's first frame after its load to its outcome (the frame in
#    which Completed or Failed is raised): their median, the worst, and worst / median;
#  - the level's load: the frame in which Next is clicked on the complete screen (the scene is
#    reloaded at that frame's end) plus the first frame of the next level.
# Each level's timeline (tests/levels) is played from a store whose next level is that level, then
# Next is clicked once the complete screen has settled after the win; so level L's run also gives
# the load of level L + 1 (level 10's gives level 1's). The frames of each moment are found once, by untimed headless
# runs with --dump. Headless and drawn runs take turns, level by level, for ROUNDS rounds; each
# figure is the median over the rounds, with the spread (least - most) beside it.
#
# usage: bench/hitches.sh [BUILD]     ROUNDS (default 5), CORE (default 1), LEVELS (default 1..10)
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
ROUNDS=${ROUNDS:-5}
CORE=${CORE:-1}
LEVELS=${LEVELS:-"1 2 3 4 5 6 7 8 9 10"}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
GAME="$BUILD/bin/game"
CONTENT="$ROOT/content"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
PIN=""
command -v taskset >/dev/null 2>&1 && PIN="taskset -c $CORE"

"$GAME" --headless --quiet --content "$CONTENT" --prefs "$TMP/base.sqlite" --frames 1 >/dev/null
for l in $LEVELS; do
  cp "$TMP/base.sqlite" "$TMP/store-$l.sqlite"
  "$BUILD/bin/bench-set-pref" "$TMP/store-$l.sqlite" User_Level "$l"
done

# Per level: the timeline with the click on Next, its length in frames, and the frames of the
# outcome and of the load (found by dumps after k frames, untimed). The outcome is found first, on
# the timeline alone; Next is clicked once the complete screen has settled after it.
python3 - "$GAME" "$CONTENT" "$ROOT/tests/levels" "$TMP" $LEVELS <<'PY'
import json, shutil, subprocess, sys
game, content, levels, tmp = sys.argv[1:5]
DT = 0.02
SETTLED = 3.0  # seconds from the outcome until the complete screen's Next stands still
for l in map(int, sys.argv[5:]):
    steps = json.load(open(f"{levels}/Level{l:02d}.json"))
    timeline = f"{tmp}/timeline-{l}.json"
    json.dump(steps, open(timeline, "w"))
    cache = {}
    def state(k):
        if k not in cache:
            shutil.copy(f"{tmp}/store-{l}.sqlite", f"{tmp}/label.sqlite")
            subprocess.run([game, "--headless", "--quiet", "--content", content, "--prefs", f"{tmp}/label.sqlite",
                            "--dt", str(DT), "--input", timeline, "--frames", str(k),
                            "--dump", f"{tmp}/label.json"], check=True, stdout=subprocess.DEVNULL)
            a = json.load(open(f"{tmp}/label.json"))["assets"]
            raised = lambda e: a.get("Events/" + e, {}).get("state", {}).get("raised", 0)
            cache[k] = (raised("Completed") + raised("Failed"), a["LevelManager"]["state"]["currentLevel"])
        return cache[k]
    def first(pred, frames):  # the least k (frames run) for which pred holds
        lo, hi = 1, frames
        while lo < hi:
            mid = (lo + hi) // 2
            if pred(state(mid)): hi = mid
            else: lo = mid + 1
        return lo
    start_level = state(1)[1]
    horizon = int(round((steps[-1]["t"] + 10.0) / DT))
    if state(horizon)[0] == 0: sys.exit(f"level {l}: no outcome within 10 s of the timeline's last step")
    outcome = first(lambda s: s[0] > 0, horizon) - 1  # 0-based index of the outcome frame
    click = (outcome + 1) * DT + SETTLED
    # The Next button's centre on the reference screen (1080 x 1920, origin lower left).
    steps += [{"t": click, "pointer": "down", "at": [540, 818]}, {"t": click + 0.04, "pointer": "up", "at": [540, 818]}]
    json.dump(steps, open(timeline, "w"))
    cache.clear()
    frames = int(round((click + 1.0) / DT))
    if state(frames)[1] == start_level:
        sys.exit(f"level {l}: Next was not clicked (the level did not end in a win?)")
    load = first(lambda s: s[1] != start_level, frames) - 1  # the frame at whose end the next level loads
    open(f"{tmp}/frames-{l}", "w").write(f"{frames} {outcome} {load}\n")
PY

run() {  # run MODE LEVEL ROUND
  local mode=$1 l=$2 r=$3 frames
  read -r frames _ _ <"$TMP/frames-$l"
  cp "$TMP/store-$l.sqlite" "$TMP/run.sqlite"
  rm -f "$TMP/run.sqlite-wal" "$TMP/run.sqlite-shm"
  local how=(--headless)
  [ "$mode" = drawn ] && how=(--offscreen --window 540x960)
  $PIN "$GAME" "${how[@]}" --quiet --content "$CONTENT" --prefs "$TMP/run.sqlite" --dt 0.02 \
    --input "$TMP/timeline-$l.json" --frames "$frames" --frame-times "$TMP/times-$mode-$l-$r" >/dev/null
}
for r in $(seq "$ROUNDS"); do
  for l in $LEVELS; do
    run headless "$l" "$r"
    run drawn "$l" "$r"
  done
done

python3 - "$TMP" "$ROUNDS" $LEVELS <<'PY'
import statistics, sys
tmp, rounds, levels = sys.argv[1], int(sys.argv[2]), [int(x) for x in sys.argv[3:]]
def fig(v, f="%.3f"):
    return (f % statistics.median(v)) + " (" + (f % min(v)) + "-" + (f % max(v)) + ")"
print(f"frames of play (first frame after the load to the outcome), ms, median over {rounds} rounds (spread)")
print(f"{'level':>5} {'mode':>8} {'frames':>6} {'median':>22} {'worst':>22} {'worst/median':>20} {'worst at':>8}")
loads = {}
overs = []
nxt = lambda l: l % 10 + 1
for l in levels:
    frames, outcome, load = map(int, open(f"{tmp}/frames-{l}").read().split())
    for mode in ("headless", "drawn"):
        med, worst, ratio, at = [], [], [], []
        over = {}  # frame -> its ratios to the median, in the rounds where it was over twice it
        for r in range(1, rounds + 1):
            t = [float(x.split()[0]) for x in open(f"{tmp}/times-{mode}-{l}-{r}")]
            play = t[1:outcome + 1]
            m = statistics.median(play)
            w = max(play)
            med.append(m); worst.append(w); ratio.append(w / m); at.append(1 + play.index(w))
            for i, x in enumerate(play):
                if x > 2 * m: over.setdefault(1 + i, []).append(x / m)
            loads.setdefault((nxt(l), mode), []).append(t[load] + t[load + 1])
        print(f"{l:>5} {mode:>8} {outcome:>6} {fig(med):>22} {fig(worst):>22} {fig(ratio, '%.1f'):>20} {statistics.mode(at):>8}")
        # The frames over twice the median in most rounds (frame: median ratio), for finding causes.
        most = sorted((f, statistics.median(v)) for f, v in over.items() if 2 * len(v) > rounds)
        if most: overs.append(f"{l:>5} {mode:>8}: " + " ".join(f"{f}:{x:.1f}" for f, x in most))
print("frames over twice the median in most rounds (frame: worst / median; the outcome is the last)")
for line in overs: print(line)
print(f"a level's load: the frame that clicks Next (the reload at its end) + the new level's first frame, ms")
print(f"{'level':>5} {'headless':>24} {'drawn':>24}")
for l in sorted({k[0] for k in loads}):
    print(f"{l:>5} {fig(loads[(l, 'headless')]):>24} {fig(loads[(l, 'drawn')]):>24}")
print("targets: no frame of play over twice the median; a load at most 33 ms")
PY
