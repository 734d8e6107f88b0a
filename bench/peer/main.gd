extends Node
# The benchmark's physics scene: N capsules on a grid twice as wide as deep, every other one
# walking along x (walk 1 s, turn 0.5 s, walk back, turn), standing on one static box, with one
# sphere trigger per ten bodies between grid points. After the same settling as the game's
# benchmark, it times the same number of frames (one 0.02 s physics step each) by the CPU time of
# all of Godot's threads, as the game's benchmark counts its process's CPU time: on a shared
# machine the wall clock counts the waits for a core too.

const SPACING = 3.0
const WALK_SPEED = 1.0
const WALK_TIME = 1.0
const TURN_TIME = 0.5
const SETTLE_FRAMES = 120
const FRICTION = 0.5
# Collision layers: bodies meet everything, the ground and the triggers only bodies.
const BODY = 1
const STATIC = 2
const SENSOR = 4

var bodies = 200
var timed = 0
var walkers = []
var phase = -1
var time = 0.0
var frame = 0
var started = 0
var entered = 0


func _ready():
	for a in OS.get_cmdline_args():
		if a.begins_with("bodies="):
			bodies = int(a.substr(7))
		elif a.begins_with("frames="):
			timed = int(a.substr(7))
	if timed <= 0:
		timed = 3000 if bodies <= 200 else (800 if bodies <= 1000 else 150)
	var columns = int(round(sqrt(2.0 * bodies)))
	var rows = (bodies + columns - 1) / columns
	var width = columns * SPACING
	var depth = rows * SPACING

	# Bullet's friction, which the game's bodies and ground keep (Godot's own default is 1.0).
	var material = PhysicsMaterial.new()
	material.friction = FRICTION

	var ground = StaticBody.new()
	ground.collision_layer = STATIC
	ground.collision_mask = BODY
	var box = BoxShape.new()
	box.extents = Vector3(width / 2 + 10, 0.5, depth / 2 + 10)
	var gs = CollisionShape.new()
	gs.shape = box
	ground.add_child(gs)
	ground.translation = Vector3(width / 2, -0.5, depth / 2)
	ground.physics_material_override = material
	add_child(ground)

	var capsule = CapsuleShape.new()
	capsule.radius = 0.5
	capsule.height = 1.0  # between the caps: 2 in all, as the game's capsule
	for i in range(bodies):
		var r = i / columns
		var c = i % columns
		var b = RigidBody.new()
		b.mode = RigidBody.MODE_CHARACTER  # no turning, as freezeRotation
		b.mass = 1.0
		b.collision_layer = BODY
		b.collision_mask = BODY | STATIC | SENSOR
		b.physics_material_override = material
		var s = CollisionShape.new()
		s.shape = capsule
		b.add_child(s)
		# The capsule's axis is z: the body, not its shape, is turned to stand it up, so that Godot
		# keeps the capsule as the body's own shape instead of wrapping it in a compound.
		b.transform = Transform(Basis(Vector3(1, 0, 0), PI / 2), Vector3(c * SPACING, 1, r * SPACING))
		add_child(b)
		if (r + c) % 2 == 0:
			walkers.append(b)

	var sphere = SphereShape.new()
	sphere.radius = 0.5
	for i in range(bodies / 10):
		var a = Area.new()
		a.collision_layer = SENSOR
		a.collision_mask = BODY
		a.monitorable = false
		var s = CollisionShape.new()
		s.shape = sphere
		a.add_child(s)
		a.translation = Vector3((i % columns + 0.5) * SPACING, 0.5, (i % rows + 0.5) * SPACING)
		a.connect("body_entered", self, "_on_entered")
		add_child(a)


func _on_entered(_body):
	entered += 1


func _physics_process(_delta):
	var cycle = 2 * (WALK_TIME + TURN_TIME)
	var t = fmod(time, cycle)
	var now = 3
	if t < WALK_TIME:
		now = 0
	elif t < WALK_TIME + TURN_TIME:
		now = 1
	elif t < 2 * WALK_TIME + TURN_TIME:
		now = 2
	if now != phase:
		phase = now
		var vx = WALK_SPEED if now == 0 else (-WALK_SPEED if now == 2 else 0.0)
		for b in walkers:
			b.sleeping = false
			b.linear_velocity = Vector3(vx, 0, 0)
	time += 0.02


# Nanoseconds on a core so far, summed over the process's threads (Linux's schedstat).
func cpu_ns():
	var out = []
	OS.execute("sh", ["-c", "cat /proc/%d/task/*/schedstat" % OS.get_process_id()], true, out)
	var total = 0
	for line in out[0].split("\n", false):
		total += int(line.split(" ")[0])
	return total


func _process(_delta):
	frame += 1
	if frame == SETTLE_FRAMES:
		started = cpu_ns()
	elif frame == SETTLE_FRAMES + timed:
		var ms = (cpu_ns() - started) / 1e6 / timed
		print("ms_per_frame=%f" % ms)
		get_tree().quit()
