# Set-up and everyday commands. `make run` and `make test` install what is missing first.
BUILD ?= build
# The default build is the Release one (-O3): CI then builds and tests it once, not twice.
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
PACKAGES := g++ make cmake ninja-build googletest libgtest-dev libgmock-dev libbenchmark-dev
PACKAGES += libglm-dev
PACKAGES += nlohmann-json3-dev
PACKAGES += libsqlite3-dev
PACKAGES += libfmt-dev
PACKAGES += libcli11-dev
PACKAGES += time
PACKAGES += libpugixml-dev
PACKAGES += libstb-dev
# Text: shaping, bidirectional order, line breaking, font parsing; hb-subset cuts the shipped fonts
# from the Debian font packages at build time.
PACKAGES += libfreetype-dev libharfbuzz-dev libharfbuzz-bin libfribidi-dev libunibreak-dev
PACKAGES += fonts-dejavu-extra fonts-droid-fallback
PACKAGES += fonts-dejavu-core
PACKAGES += pkg-config
PACKAGES += libbullet-dev
PACKAGES += libbox2d-dev
PACKAGES += libsdl2-dev libepoxy-dev libegl-mesa0 libegl1 libgl1-mesa-dri libgles-dev
# The real-window test runs the game under a virtual X server and clicks with xdotool.
PACKAGES += xvfb xdotool
PACKAGES += libpcre2-dev
# The browser build and its tests: Debian's emscripten (as shipped, with its frozen system
# libraries), what scripts/web-deps.sh needs to build the wasm libraries from Debian's sources, and
# Debian's chromium for tests/web. Debian's nodejs (which emscripten brings) comes without npm, so
# npm is asked for unless the machine already has one (a nodejs from elsewhere ships its own, and
# Debian's npm would conflict with it).
# scripts/native-deps.sh needs dpkg-dev too (dpkg-source unpacks, dpkg-buildflags gives the flags).
PACKAGES += emscripten dpkg-dev tcl chromium
# make dist and its test: CPack finds what the programs link with dpkg-shlibdeps, and tells
# executables apart with file.
PACKAGES += file
ifeq ($(shell command -v npm 2>/dev/null),)
PACKAGES += npm
endif
# Only `make fuzz` needs these: clang with libFuzzer and its sanitizer run-times.
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_BUILD ?= build-fuzz

.PHONY: deps configure build run goldens test bench bench-peer fuzz clean web web-tools web-serve dist

# The browser build lives beside the desktop one: $(WEB_BUILD) is its CMake build, $(WEB_OUT) the
# page (index.html, game.js, game.wasm, game.data, the service worker). The wasm libraries are
# cached outside the clone (scripts/web-deps.sh), so only the first `make web` on a machine
# builds them.
WEB_BUILD ?= $(BUILD)/wasm
WEB_OUT ?= $(abspath $(BUILD))/web
WEB_TOOLS ?= $(abspath $(BUILD))/web-tools
WEB_PORT ?= 8080
WEB_CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=MinSizeRel
# emcc's optimizer finds acorn here; emscripten 3.1.6's output needs fetch off to run under node 20.
WEB_ENV = NODE_PATH=$(WEB_TOOLS)/node_modules EM_CLOSURE_COMPILER=$(WEB_TOOLS)/node_modules/.bin/google-closure-compiler
# The browser stage of `make test` runs with the default build only: a build given its own
# CMAKE_FLAGS (the sanitizer and Release runs of .ci/run) leaves the page and its tests out.
ifeq ($(origin CMAKE_FLAGS),command line)
WEB_TESTS ?=
else
WEB_TESTS ?= 1
endif
ifneq ($(WEB_TESTS),)
CMAKE_FLAGS += -DSATCHEL_WEB_DIR=$(WEB_OUT) -DSATCHEL_WEB_TOOLS=$(WEB_TOOLS) -DSATCHEL_WASM_BUILD=$(abspath $(WEB_BUILD))
endif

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

# Bullet, HarfBuzz and Box2D as static archives built from Debian's sources, cached outside the
# clone (scripts/native-deps.sh): only the first configure on a machine builds them. Without
# network and without them in the cache, the script stops and says how to get them.
NATIVE_DEPS = $(abspath $(1))/native-deps.cmake

configure: deps
	@scripts/native-deps.sh $(call NATIVE_DEPS,$(BUILD))
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DSATCHEL_NATIVE_DEPS=$(call NATIVE_DEPS,$(BUILD)) >/dev/null

build: configure
	@cmake --build $(BUILD)

# A window to play in when there is a display. Without one: level 1 played offscreen by the
# autoplayer, through the pointer as a player would, with pictures written to $(BUILD)/shots/.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/bin/game --content content; \
	else \
	  echo "no display: the autoplayer plays level 1 offscreen; screenshots in $(BUILD)/shots/"; \
	  mkdir -p $(BUILD)/shots && rm -f $(BUILD)/shots/prefs.sqlite && \
	  $(BUILD)/bin/game --offscreen --quiet --autoplay --content content --prefs $(BUILD)/shots/prefs.sqlite \
	    --seconds 4.7 --screenshot $(BUILD)/shots/1-start.png --at 0.1 --screenshot $(BUILD)/shots/2-playing.png --at 0.9 \
	    --screenshot $(BUILD)/shots/3-shot.png --at 1.3 --screenshot $(BUILD)/shots/4-complete.png --at 4.6; \
	fi

# Re-makes the reference pictures of tests/golden on purpose; look at them before committing.
goldens: build
	SATCHEL_GOLDEN_UPDATE=1 $(BUILD)/bin/golden_tests

# npm packages of tests/web/package.json, into the build folder; again only when that file changes.
web-tools: deps
	@command -v npm >/dev/null || { echo "npm is missing: apt-get install npm"; exit 1; }
	@mkdir -p $(WEB_TOOLS)
	@if ! cmp -s tests/web/package.json $(WEB_TOOLS)/package.json || [ ! -d $(WEB_TOOLS)/node_modules ]; then \
	  cp tests/web/package.json $(WEB_TOOLS)/package.json && \
	  PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix $(WEB_TOOLS) --no-audit --no-fund --loglevel=error; \
	fi

web: web-tools
	@$(WEB_ENV) scripts/web-deps.sh $(abspath $(BUILD))/web-deps.cmake
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja $(WEB_CMAKE_FLAGS) \
	  -DSATCHEL_WEB_DEPS=$(abspath $(BUILD))/web-deps.cmake -DSATCHEL_WEB_OUT=$(WEB_OUT) >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD)

# The page with its precompressed files and their encodings, as a host should serve it.
web-serve: web
	@python3 scripts/serve-web.py --port $(WEB_PORT) $(WEB_OUT)

# What can be handed out, in $(BUILD)/dist: a Debian package of the desktop game (CPack; install it
# with apt install ./satchel_*.deb) and the page as a zip for any static host.
dist: build web
	@cd $(BUILD) && cpack --config CPackConfig.cmake -B $(abspath $(BUILD))/dist >/dev/null && rm -rf $(abspath $(BUILD))/dist/_CPack_Packages
	@rm -f $(abspath $(BUILD))/dist/satchel-web.zip
	@cd $(WEB_OUT) && cmake -E tar cf $(abspath $(BUILD))/dist/satchel-web.zip --format=zip .
	@ls -l $(BUILD)/dist

test: build $(if $(WEB_TESTS),web)
	ctest --test-dir $(BUILD) --output-on-failure -j$$(nproc)

bench: build
	bench/run.sh $(BUILD)

# The benchmark's peer: Godot 3 running the physics scene of bench/peer/ (bench/physics.sh uses it
# when it is installed).
bench-peer: PACKAGES += godot3-server
bench-peer: deps

# The libFuzzer targets, built by clang in a build of their own, each run for FUZZ_SECONDS (30) on
# the corpus it keeps in $(FUZZ_BUILD)/corpus, every input within FUZZ_TIMEOUT seconds (5).
fuzz: PACKAGES += $(FUZZ_PACKAGES)
fuzz: deps
	@scripts/native-deps.sh $(call NATIVE_DEPS,$(FUZZ_BUILD))
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSATCHEL_FUZZ=ON \
	  -DSATCHEL_BENCH=OFF -DSATCHEL_NATIVE_DEPS=$(call NATIVE_DEPS,$(FUZZ_BUILD)) >/dev/null
	@cmake --build $(FUZZ_BUILD) --target fuzz_targets
	fuzz/run.sh $(FUZZ_BUILD)

clean:
	rm -rf $(BUILD) build-asan build-release $(FUZZ_BUILD)  # the library caches stay: scripts/*-deps.sh
