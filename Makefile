# drevakosh: `make play` builds and runs the game; `make test` builds and
# runs every test. Both install the Debian packages they need when run as
# root, and print the exact install line otherwise.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

BUILD_PACKAGES := cmake make g++ pkg-config
TEST_PACKAGES := $(BUILD_PACKAGES) googletest libgtest-dev libvterm-dev libpng-dev console-data
BENCH_PACKAGES := $(TEST_PACKAGES) libbenchmark-dev libncurses-dev
FUZZ_PACKAGES := $(BUILD_PACKAGES) clang-14 libclang-rt-14-dev

.PHONY: all build play test bench fuzz screenshots clean deps-build deps-test deps-bench deps-fuzz

all: build

build:
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

play: deps-build build
	./build/drevakosh

test: deps-test
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

bench: deps-bench
	cmake --preset default -DDREVAKOSH_BENCH=ON >/dev/null
	cmake --build --preset default -j $(JOBS)
	./build/bench/drevakosh-bench

clean:
	rm -rf build build-asan build-fuzz

deps-build:
	@./tools/ensure-packages $(BUILD_PACKAGES)
deps-test:
	@./tools/ensure-packages $(TEST_PACKAGES)
deps-bench:
	@./tools/ensure-packages $(BENCH_PACKAGES)
deps-fuzz:
	@./tools/ensure-packages $(FUZZ_PACKAGES)
