#!/usr/bin/env python3
"""Writes tests/levels/LevelNN.json, an input timeline that wins level NN of the shipped content.

    tests/levels/aim.py [BUILD] [LEVEL ...]        (default: build, all ten levels)

It plays the level headless with the real game, reads from the dump where each target stands on
the frame before the shot is released, and scripts the drag that turns the aim camera onto it:
at the look sensitivity of 50 degrees per 60 axis units and 0.1 axis units per pixel, a drag of
12 px turns the view 1 degree at any frame step. Shots go segment by segment, nearest
first. Run it again after changing a level, a segment, the cameras or anything that draws from
the shared random generator before the level is built (levels 8 to 10 pick segments at random).
With AIM_DEBUG=1 it prints each aim point and keeps each level's last dump in BUILD/aim-levelN.json.
"""
import json, math, os, shutil, subprocess, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ARGS = sys.argv[1:]
BUILD = ARGS.pop(0) if ARGS and not ARGS[0].isdigit() else "build"
LEVELS = [int(a) for a in ARGS] or list(range(1, 11))
GAME = os.path.join(ROOT, BUILD, "bin", "game")
DT = 0.02
CAMERA = (0.0, 2.2, 0.0)            # the aim camera's position in Scenes/Game
START_YAW, START_PITCH = 0.0, 8.0   # its Visualization defaults
YAW_LIMITS, PITCH_LIMITS = (-40, 40), (-15, 45)
PX_PER_DEGREE = 12.0
WORK = tempfile.mkdtemp(prefix="aim-")


def content_for(level):
    """A copy of the content whose configuration plays `level`, so that no store is needed."""
    d = os.path.join(WORK, f"content{level}")
    if not os.path.exists(d):
        shutil.copytree(os.path.join(ROOT, "content"), d)
        path = os.path.join(d, "AppConfig.json")
        cfg = json.load(open(path))
        cfg["fields"].update({"OverrideLevel": True, "DebugLevel": level})
        json.dump(cfg, open(path, "w"))
    return d


def play(level, timeline, frames):
    prefs, tl, dump = (os.path.join(WORK, n) for n in ("prefs.sqlite", "input.json", "dump.json"))
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(prefs + suffix): os.remove(prefs + suffix)
    json.dump(timeline, open(tl, "w"))
    r = subprocess.run([GAME, "--headless", "--quiet", "--content", content_for(level), "--prefs", prefs,
                        "--frames", str(frames), "--dt", str(DT), "--input", tl, "--dump", dump,
                        "--now", "2026-01-02T03:04:05"], capture_output=True, text=True)
    if r.returncode != 0: sys.exit(r.stderr)
    return json.load(open(dump))


def segments(dump):
    """The built segments of the active scene, in build order: (name, [objects directly inside])."""
    out = []
    for s in dump["scenes"]:
        if not s["active"]: continue
        for o in s["objects"]:
            depth = o["path"].count("/")
            if depth == 1: out.append((o["path"][1:], []))
            elif depth == 2 and out: out[-1][1].append(o)
    return [s for s in out if s[0].endswith("(Clone)")]


class Targets:
    """Finds the nth object of a name in a segment slot as it was built: the one nearest to where
    that object first stood, since earlier ones may be gone by now."""
    def __init__(self, dump):
        self.home = {}
        for slot, (_, objs) in enumerate(segments(dump)):
            seen = {}
            for o in objs:
                name = o["path"].split("/")[-1]
                self.home[(slot, name, seen.get(name, 0))] = o["position"]
                seen[name] = seen.get(name, 0) + 1

    def find(self, dump, slot, name, nth=0):
        home = self.home.get((slot, name, nth))
        objs = [o["position"] for o in segments(dump)[slot][1] if o["path"].split("/")[-1] == name]
        if home is None or not objs: return None
        return min(objs, key=lambda p: sum((a - b) ** 2 for a, b in zip(p, home)))


def raised(dump, event): return dump["assets"].get(event, {}).get("state", {}).get("raised", 0)


class Plan:
    def __init__(self, level):
        self.level, self.yaw, self.pitch = level, START_YAW, START_PITCH
        self.timeline = [{"t": 0.001, "raise": "Events/StartPlaying"}]
        self.t = 0.1

    def shot(self, target, aim_frames=10):
        """Aims at `target(dump)`, where it stands on the frame before the release, and fires.
        Times sit a millisecond past frame boundaries so that each entry's frame is plain."""
        T = self.t
        pre = self.timeline + [{"t": T + 0.001, "raise": "Events/OnAim"},
                               {"t": T + 0.041, "pointer": "down", "at": [540, 900]}]
        release = T + aim_frames * DT + 0.001
        p = target(play(self.level, pre, int(math.ceil(release / DT)) - 1))
        if p is None: sys.exit(f"level {self.level}: no target left at {T:.2f} s")
        if os.environ.get("AIM_DEBUG"): print(f"  {T:.2f} s: aim at {[round(x, 2) for x in p]}")
        dx, dy, dz = (p[i] - CAMERA[i] for i in range(3))
        yaw = min(max(math.degrees(math.atan2(dx, dz)), YAW_LIMITS[0]), YAW_LIMITS[1])
        pitch = min(max(-math.degrees(math.atan2(dy, math.hypot(dx, dz))), PITCH_LIMITS[0]), PITCH_LIMITS[1])
        # A drag to the right turns right; a drag down tilts down.
        px, py = round((yaw - self.yaw) * PX_PER_DEGREE), round(-(pitch - self.pitch) * PX_PER_DEGREE)
        self.yaw += px / PX_PER_DEGREE
        self.pitch -= py / PX_PER_DEGREE
        at = [540 + px, 900 + py]
        self.timeline = pre + [{"t": T + 0.081, "pointer": "move", "at": at},
                               {"t": release - 0.04, "pointer": "up", "at": at},
                               {"t": release, "raise": "Events/ReleaseAim"}]
        self.t = release

    def wait(self, seconds): self.t += seconds


def plan(level):
    first = play(level, [], 2)
    targets = Targets(first)
    built = [p["segment"] for p in first["assets"][f"Resources/Levels/Level{level:02d}"]["state"]["placed"]]
    P = Plan(level)

    def at(slot, name, nth=0, up=0.0, dx=0.0, dz=0.0):
        def f(d):
            p = targets.find(d, slot, name, nth)
            return None if p is None else [p[0] + dx, p[1] + up, p[2] + dz]
        return f

    for slot, seg in enumerate(built[1:-1], start=1):
        if seg == "Corridor":
            P.shot(at(slot, "Enemy", 0, up=0.2)); P.wait(1.0)
            P.shot(at(slot, "Enemy", 1, up=0.2)); P.wait(1.0)
        elif seg == "Crate":
            P.shot(at(slot, "Enemy", up=0.65)); P.wait(1.0)         # the head, above the crate
        elif seg == "Walker":
            P.t = standing_still(P, at(slot, "Enemy"))
            P.shot(at(slot, "Enemy", up=0.2)); P.wait(1.2)
        elif seg == "Bomb":
            P.shot(at(slot, "Bomb")); P.wait(1.6)                    # flight, fuse, blast
        elif seg == "Switch":
            P.shot(at(slot, "Switch")); P.wait(1.5)                  # the wall slides for 1 s
            P.shot(at(slot, "Enemy", up=0.2)); P.wait(1.0)
        elif seg == "Drop":
            P.shot(at(slot, "Trapdoor", up=0.15, dx=0.9, dz=-0.9)); P.wait(2.5)  # front corner, off the enemy
        elif seg == "Armoured":
            for _ in range(3):                                       # three lives, one a hit
                P.shot(at(slot, "Armoured enemy", up=0.2)); P.wait(0.6)
            P.wait(0.4)
        elif seg == "Mover":
            P.shot(at(slot, "Enemy", up=0.2)); P.wait(1.2)
    return P


def standing_still(P, where):
    """The first time from P.t, in tenths of a second, from which the walker stays put from the
    aim to beyond the bullet's flight: shots at a walking enemy land where it was."""
    t = P.t
    while t < P.t + 10:
        f = int(round(t / DT))
        spots = [where(play(P.level, P.timeline, f + k)) for k in (0, 10, 70)]
        if all(s is not None for s in spots) and all(math.dist(spots[0], s) < 0.01 for s in spots[1:]):
            return t
        t += 0.1
    sys.exit(f"level {P.level}: the walker never stands still")


failed = False
for level in LEVELS:
    P = plan(level)
    end = P.timeline[-1]["t"] + 4.5  # the last enemy's slow fall, then the complete panel
    d = play(level, P.timeline, int(end / DT))
    if os.environ.get("AIM_DEBUG"): json.dump(d, open(os.path.join(ROOT, BUILD, f"aim-level{level}.json"), "w"))
    won = raised(d, "Events/Completed") == 1 and raised(d, "Events/Failed") == 0
    failed |= not won
    print(f"level {level}: {'won' if won else 'NOT WON'} with {sum('raise' in e and e['raise'] == 'Events/ReleaseAim' for e in P.timeline)} shots "
          f"in {end:.2f} s; enemies left {d['assets']['Variables/Enemies']['state']}, bullets left {d['assets']['Variables/Bullets']['state']}")
    for e in P.timeline: e["t"] = round(e["t"], 3)
    with open(os.path.join(HERE, f"Level{level:02d}.json"), "w") as f:
        f.write("[\n" + ",\n".join("  " + json.dumps(e) for e in P.timeline) + "\n]\n")
shutil.rmtree(WORK)
sys.exit(1 if failed else 0)
