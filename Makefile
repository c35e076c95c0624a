# drevakosh: `make play` builds and runs the game; `make test` builds and
# runs every test; `make package` builds the .deb and `make install` installs
# (PREFIX, default /usr/local; DESTDIR for a staging folder). Both install the Debian packages they need when run as
# root, and print the exact install line otherwise.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

BUILD_PACKAGES := cmake make g++ pkg-config libpng-dev libgif-dev libsdl2-dev libvterm-dev libncurses-dev libspeechd-dev
PACKAGE_PACKAGES := $(BUILD_PACKAGES) dpkg-dev
TEST_PACKAGES := $(PACKAGE_PACKAGES) ninja-build googletest libgtest-dev libvterm-dev console-data nlohmann-json3-dev \
	lintian desktop-file-utils groff-base man-db emscripten nodejs chromium
BENCH_PACKAGES := $(TEST_PACKAGES) libbenchmark-dev libncurses-dev libxtst-dev xvfb openbox
FUZZ_PACKAGES := $(BUILD_PACKAGES) clang-14 libclang-rt-14-dev
WEB_PACKAGES := cmake make emscripten nodejs
# The real terminals the tests also run the program in (not for the benchmark).
TEST_PACKAGES += tmux xvfb xfonts-base xterm xdotool x11-apps fonts-dejavu-core
# The window's tests: a window manager on the X server, and Xlib to read pixels.
TEST_PACKAGES += openbox libx11-dev

.PHONY: all build play play-window web test test-web bench bench-web fuzz screenshots screenshot-web install package clean \
	deps-build deps-package deps-test deps-bench deps-fuzz deps-web

all: build

# Ninja when it is installed, for a folder configured for the first time (a
# configured folder keeps its generator).
generator = $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(shell command -v ninja),-G Ninja))
# A folder that is configured already keeps its settings: `make` after
# `make test` does not rebuild everything without warnings as errors.
configure = $(if $(wildcard build/CMakeCache.txt),,cmake --preset default $(call generator,build) >/dev/null)

# The programs and the example module; tests, benchmarks and fuzz targets
# are built by `make test`, `make bench` and `make fuzz`.
PROGRAMS := drevakosh drevakosh-window drevakosh-capture drevakosh-pack game-module-file

build: deps-build
	$(configure)
	cmake --build build -j $(JOBS) --target $(PROGRAMS)

# Each builds just its program and the example module it hands over to.
play: deps-build
	$(configure)
	cmake --build build -j $(JOBS) --target drevakosh game-module-file
	./build/drevakosh

# The same in a window of its own, with the exact picture (needs a display).
play-window: deps-build
	$(configure)
	cmake --build build -j $(JOBS) --target drevakosh-window game-module-file
	./build/drevakosh-window

# The files installed beside the programs: man pages, icons, changelog and
# the stripped example module.
PREFIX ?= /usr/local

install: build
	cmake --build build -j $(JOBS) --target package-files
	cmake --install build --prefix $(PREFIX)

# build/drevakosh_<version>_<arch>.deb; its dependencies found by
# dpkg-shlibdeps.
package: deps-package build
	cmake --build build -j $(JOBS) --target package-files
	cd build && cpack -G DEB

test: deps-test
	cmake --preset ci $(call generator,build)
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci
	cmake --preset asan $(call generator,build-asan)
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan
	$(MAKE) --no-print-directory test-web

# The WebAssembly build: the console's tests compiled to wasm and run under
# node; the page in headless Chromium against the capture tool's pictures.
test-web: deps-test
	$(configure)
	cmake --build build -j $(JOBS) --target drevakosh-capture drevakosh-icon
	mkdir -p build-web/tmp
	cmake --preset emscripten $(call generator,build-web) >/dev/null
	cmake --build --preset emscripten -j $(JOBS) --target console_tests drevakosh-page
	ctest --preset emscripten

# The page, one self-contained file: build-web/drevakosh.html. Its tab icon
# is drawn by drevakosh-icon of the native build.
web: deps-web deps-build
	$(configure)
	cmake --build build -j $(JOBS) --target drevakosh-icon
	mkdir -p build-web/tmp
	cmake --preset emscripten $(call generator,build-web) >/dev/null
	cmake --build --preset emscripten -j $(JOBS) --target drevakosh-page
	@echo "build-web/drevakosh.html"

bench: deps-bench
	$(configure)
	cmake build -DDREVAKOSH_BENCH=ON >/dev/null
	cmake --build build -j $(JOBS) --target drevakosh-bench drevakosh-window-bench
	./build/bench/drevakosh-bench
	./build/bench/drevakosh-window-bench
	$(MAKE) --no-print-directory bench-web

# The page's figures: its weight, the first painted frame against a floor
# page, key to painted frame, and the main thread at a blinking screen
# (bench/web/web_bench.js).
bench-web: deps-bench
	$(configure)
	cmake --build build -j $(JOBS) --target drevakosh-icon
	mkdir -p build-web/tmp
	cmake --preset emscripten $(call generator,build-web) >/dev/null
	cmake --build --preset emscripten -j $(JOBS) --target drevakosh-page floor-page
	node bench/web/web_bench.js --page build-web/drevakosh.html --floor build-web/bench/web/floor.html --tmp build-web/tmp

# The README's pictures: each screen captured at its key wait with the
# clock at noon, and the opening as an animated GIF (title, notice, menu,
# colour codes 2 to 6, the menu again; 1.5 s a screen). The story path is "Y" at the menu, then one key per page:
# three introduction pages, 36 dialogue lines and two closing screens.
screenshots: build
	mkdir -p docs/screenshots
	./build/drevakosh-capture --wait 1 -o docs/screenshots/title.png
	./build/drevakosh-capture --keys '<enter>' --wait 2 -o docs/screenshots/notice.png
	./build/drevakosh-capture --keys '<enter><enter>' --wait 3 -o docs/screenshots/menu.png
	./build/drevakosh-capture --keys '<enter><enter>T' --wait 4 -o docs/screenshots/colour-test.png
	./build/drevakosh-capture --keys "<enter><enter>Y$$(printf '<enter>%.0s' $$(seq 8))" --wait 12 \
		-o docs/screenshots/dialogue.png
	./build/drevakosh-capture --keys "<enter><enter>Y$$(printf '<enter>%.0s' $$(seq 41))" --wait 45 \
		-o docs/screenshots/closing-note.png
	./build/drevakosh-capture --keys '<enter><enter>TTTTTQ' --pause 1.5 -o docs/screenshots/opening.gif

# The README's pictures of the page in headless Chromium: a desktop tab and
# a phone in portrait (390 x 844 CSS pixels at two device pixels each).
screenshot-web: web
	node tools/web-screenshot.js --page build-web/drevakosh.html --keys '<enter>' --size 900x620 \
		-o docs/screenshots/web.png
	node tools/web-screenshot.js --page build-web/drevakosh.html --keys '<enter>' --size 390x844 --ratio 2 --phone \
		-o docs/screenshots/web-phone.png

# The fuzz targets side by side, JOBS at a time, each for FUZZ_SECONDS (or
# until it has run FUZZ_RUNS inputs, when given); one or some of them with
# e.g. `make fuzz FUZZ_TARGETS=key_decoder`. Each starts from its stored
# inputs (fuzz/corpus/<target> and fuzz/regressions/<target>, left untouched)
# and from what earlier runs found (build-fuzz/corpus/<target>, where new
# inputs go); a target with a dictionary (fuzz/dictionaries/<target>.dict,
# words of its input that mutations put in whole) is given it. At the end a
# table gives for every target the inputs run, the
# inputs a second, libFuzzer's coverage (cov: edges, ft: features) and the
# inputs saved because they broke a property, crashed, hung (over 2 s),
# leaked or ran out of memory: build-fuzz/artifacts/<target>-crash-*,
# -timeout-*, -leak-*, -oom-*; then `make fuzz` fails. Logs are in
# build-fuzz/logs, and tools/fuzz-campaign says how each target is run.
#
# To keep a saved input as a regression case: run it again with
#   ./build-fuzz/fuzz/fuzz_<target> build-fuzz/artifacts/<target>-crash-...
# (adding -minimize_crash=1 -runs=100000 shrinks a crash), mend the fault,
# and copy the input into fuzz/regressions/<target>/ (make the folder for
# the first one) under a name that says what it caught, e.g.
# fuzz/regressions/key_decoder/osc-cut-at-terminator. `make test` runs every
# file there, with the corpus, through its target in both test builds (the
# sanitizer one included), and `make fuzz` starts from them. A new input
# worth keeping as a seed (small, reaching what the corpus does not) goes
# into fuzz/corpus/<target>.
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 0
FUZZ_TARGETS ?= key_decoder module_header console_operations module_output

fuzz: deps-fuzz
	cmake -S . -B build-fuzz $(call generator,build-fuzz) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
		-DCMAKE_CXX_COMPILER=clang++-14 -DDREVAKOSH_FUZZ=ON -DDREVAKOSH_TESTS=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	./tools/fuzz-campaign build-fuzz $(FUZZ_SECONDS) $(FUZZ_RUNS) $(JOBS) $(FUZZ_TARGETS)

clean:
	rm -rf build build-asan build-fuzz build-web

deps-build:
	@./tools/ensure-packages $(BUILD_PACKAGES)
deps-package:
	@./tools/ensure-packages $(PACKAGE_PACKAGES)
deps-test:
	@./tools/ensure-packages $(TEST_PACKAGES)
deps-bench:
	@./tools/ensure-packages $(BENCH_PACKAGES)
deps-fuzz:
	@./tools/ensure-packages $(FUZZ_PACKAGES)
deps-web:
	@./tools/ensure-packages $(WEB_PACKAGES)
