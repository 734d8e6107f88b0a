#!/usr/bin/env python3
"""Writes the golden pictures' input timelines (tests/golden/*.json) with the pointer alone, as a
player plays: a tap on "Tap to play", then for each shot a press on the aim button, a drag and the
release (tap.json stops after the tap). No entry raises a game event.

    tests/golden/fixtures.py [BUILD]        (default: build)

Where the buttons are comes from a headless dump's UI rectangles, so a moved button moves the taps.
The drags come from the winning timelines of tests/levels (aim.py): there the look starts at the
press and a drag of 12 px turns it 1 degree, which holds from wherever the press is. Every run
steps by 0.02 s, the step aim.py played its levels at. Each timeline is checked by playing it:
the won and bomb runs must complete their level, the missed run must fail it.
"""
import json, os, shutil, subprocess, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
GAME = os.path.join(ROOT, BUILD, "bin", "game")
DT = 0.02
WORK = tempfile.mkdtemp(prefix="golden-")
PLAY_AT = 0.401        # the start panel has slid in (0.35 s)
PLAYING_FROM = 1.001     # the playing panel has slid in (0.3 s after the tap) and the level has settled
AIM_PRESS = (540, 900)  # where aim.py's drags start


def run(level, timeline, seconds):
    prefs, tl, dump = (os.path.join(WORK, n) for n in ("prefs.sqlite", "input.json", "dump.json"))
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(prefs + suffix): os.remove(prefs + suffix)
    content = os.path.join(WORK, f"content{level}")
    if not os.path.exists(content):
        shutil.copytree(os.path.join(ROOT, "content"), content)
        cfg_path = os.path.join(content, "AppConfig.json")
        cfg = json.load(open(cfg_path))
        cfg["fields"].update({"OverrideLevel": True, "DebugLevel": level})
        json.dump(cfg, open(cfg_path, "w"))
    json.dump(timeline, open(tl, "w"))
    r = subprocess.run([GAME, "--headless", "--quiet", "--content", content, "--prefs", prefs, "--frames",
                        str(int(round(seconds / DT))), "--dt", str(DT), "--input", tl, "--dump", dump],
                       capture_output=True, text=True)
    if r.returncode != 0: sys.exit(r.stderr)
    return json.load(open(dump))


def centre(dump, name):
    """The middle of the active UI rectangle whose path ends in `name`, in screen pixels."""
    for r in dump["subsystems"]["ui"]["rects"]:
        if r["path"].endswith("/" + name) and r["activeInHierarchy"]:
            x, y, w, h = r["screenRect"]
            return [round(x + w / 2), round(y + h / 2)]
    sys.exit(f"no active {name} in the dump")


def raised(dump, event): return dump["assets"].get(event, {}).get("state", {}).get("raised", 0)


def buttons(level):
    play = centre(run(level, [], 0.4), "PlayButton")
    tap = [{"t": PLAY_AT, "pointer": "down", "at": play}, {"t": PLAY_AT + 0.04, "pointer": "up", "at": play}]
    aim = centre(run(level, tap, PLAYING_FROM), "AimButton")
    return tap, aim


def drags(level):
    """(press time, [x, y] drag) of each shot in tests/levels/LevelNN.json, times from its first aim."""
    src = json.load(open(os.path.join(ROOT, "tests", "levels", f"Level{level:02d}.json")))
    shots, start = [], None
    for e in src:
        if e.get("pointer") == "down":
            start = e["t"]
            shots.append([e["t"], [0, 0], e["at"]])
        elif e.get("pointer") in ("move", "up") and shots:
            shots[-1][1] = [e["at"][0] - shots[-1][2][0], e["at"][1] - shots[-1][2][1]]
            if e["pointer"] == "up": shots[-1].append(e["t"] - shots[-1][0])
    first = shots[0][0] if shots else 0
    return [(t - first, d, hold) for t, d, _, hold in shots] if start is not None else []


def shoot(aim, t, drag, hold):
    """Press the aim button at t, drag by `drag` px a couple of frames later, let go after `hold` s."""
    to = [aim[0] + drag[0], aim[1] + drag[1]]
    return [{"t": round(t, 3), "pointer": "down", "at": aim},
            {"t": round(t + 0.04, 3), "pointer": "move", "at": to},
            {"t": round(t + hold, 3), "pointer": "up", "at": to}]


def write(name, timeline):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("[\n" + ",\n".join("  " + json.dumps(e) for e in timeline) + "\n]\n")


def level_timeline(level):
    tap, aim = buttons(level)
    timeline = list(tap)
    for t, drag, hold in drags(level):
        timeline += shoot(aim, PLAYING_FROM + t, drag, hold)
    return timeline


failed = False
for name, level, want in (("won.json", 1, "Completed"), ("bomb.json", 2, "Completed")):
    tl = level_timeline(level)
    d = run(level, tl, tl[-1]["t"] + 5.0)  # the last fall, in slow motion, comes before the panel
    ok = raised(d, "Events/" + want) == 1 and raised(d, "Events/OnAim") == raised(d, "Events/ReleaseAim") > 0
    print(f"{name}: level {level} {'ok' if ok else 'NOT ' + want.lower()}; aims {raised(d, 'Events/OnAim')}")
    failed |= not ok
    write(name, tl)

# Every bullet into the sky on the right: a drag up tilts the look up, one right turns it right.
tap, aim = buttons(1)
tl = list(tap)
for k in range(4):
    tl += shoot(aim, PLAYING_FROM + k * 1.0, [360, 360], 0.16)
d = run(1, tl, tl[-1]["t"] + 3.0)
ok = raised(d, "Events/Failed") == 1 and raised(d, "Events/Completed") == 0
print(f"miss.json: level 1 {'failed as meant' if ok else 'NOT failed'}")
failed |= not ok
write("miss.json", tl)

# Only the tap on "Tap to play": level 1 then plays on with the first level's hand teaching.
tap, _ = buttons(1)
d = run(1, tap, PLAYING_FROM + 1.0)
ok = raised(d, "Events/StartPlaying") == 1 and raised(d, "Events/OnAim") == 0
print(f"tap.json: level 1 {'playing, untouched' if ok else 'NOT playing'}")
failed |= not ok
write("tap.json", tap)
# Level 4 seen through the aim and held there: the figures stand, sit behind the crate and walk.
tap, aim = buttons(4)
tl = list(tap) + [{"t": PLAYING_FROM, "pointer": "down", "at": aim}]
d = run(4, tl, PLAYING_FROM + 1.2)
ok = raised(d, "Events/OnAim") == 1 and raised(d, "Events/ReleaseAim") == 0
print(f"figures.json: level 4 {'aiming' if ok else 'NOT aiming'}")
failed |= not ok
write("figures.json", tl)

shutil.rmtree(WORK)
sys.exit(1 if failed else 0)
