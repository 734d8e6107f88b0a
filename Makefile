# Set-up and everyday commands. `make run` and `make test` install what is missing first.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
PACKAGES := g++ make cmake ninja-build googletest libgtest-dev libgmock-dev libbenchmark-dev
PACKAGES += libglm-dev
PACKAGES += nlohmann-json3-dev
PACKAGES += libsqlite3-dev
PACKAGES += libfmt-dev
PACKAGES += libcli11-dev
PACKAGES += time
PACKAGES += libpugixml-dev
PACKAGES += libstb-dev
PACKAGES += fonts-dejavu-core
PACKAGES += pkg-config
PACKAGES += libbullet-dev
PACKAGES += libbox2d-dev
PACKAGES += libsdl2-dev libepoxy-dev libegl-mesa0 libegl1 libgl1-mesa-dri libgles-dev
# The real-window test runs the game under a virtual X server and clicks with xdotool.
PACKAGES += xvfb xdotool
PACKAGES += libpcre2-dev
# Only `make fuzz` needs these: clang with libFuzzer and its sanitizer run-times.
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_BUILD ?= build-fuzz

.PHONY: deps configure build run goldens test bench fuzz clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "missing packages; install them with:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

# A window to play in when there is a display. Without one: level 1 played offscreen by the scripted
# timeline of tests/levels, with pictures written to $(BUILD)/shots/.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/bin/game --content content; \
	else \
	  echo "no display: playing level 1 offscreen, screenshots in $(BUILD)/shots/"; \
	  mkdir -p $(BUILD)/shots && rm -f $(BUILD)/shots/prefs.sqlite && \
	  $(BUILD)/bin/game --offscreen --quiet --content content --prefs $(BUILD)/shots/prefs.sqlite \
	    --input tests/levels/Level01.json --seconds 5.2 \
	    --screenshot $(BUILD)/shots/1-start.png --at 0.05 --screenshot $(BUILD)/shots/2-aiming.png --at 0.2 \
	    --screenshot $(BUILD)/shots/3-shot.png --at 1.45 --screenshot $(BUILD)/shots/4-complete.png --at 5; \
	fi

# Re-makes the reference pictures of tests/golden on purpose; look at them before committing.
goldens: build
	SATCHEL_GOLDEN_UPDATE=1 $(BUILD)/bin/golden_tests

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$$(nproc)

bench: build
	bench/run.sh $(BUILD)

# The libFuzzer targets, built by clang in a build of their own, each run for FUZZ_SECONDS (30).
fuzz: PACKAGES += $(FUZZ_PACKAGES)
fuzz: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSATCHEL_FUZZ=ON \
	  -DSATCHEL_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) --target fuzz_targets
	fuzz/run.sh $(FUZZ_BUILD)

clean:
	rm -rf $(BUILD) build-asan build-release $(FUZZ_BUILD)
