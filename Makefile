# Thin wrapper: every target installs what it needs first, so a fresh
# Debian 12 machine needs nothing but `make run` or `make test`.
#
# Two build folders: $(BUILD), optimized, for the demo (`make run`) and the
# benchmarks; $(TEST_BUILD), under AddressSanitizer, UndefinedBehaviorSanitizer
# and leak detection, where `make test` builds the tests, tools and fuzz
# corpus replay, checks that the benchmarks build, and runs the whole suite.
BUILD      ?= build
TEST_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
# Paths relative to the checkout, so clones and worktrees share cached objects.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export QT_QPA_PLATFORM ?= offscreen

.PHONY: all deps build run test test-build test-run test-asan fuzz fuzz-run bench clean

all: build

deps:
	bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

# The sanitizer build compiles with clang: with both sanitizers it takes half
# of g++'s time for the same checks, and the fuzz build uses it already.
SAN_CC  ?= clang
SAN_CXX ?= clang++
$(TEST_BUILD)/build.ninja:
	CC=$(SAN_CC) CXX=$(SAN_CXX) cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVD_SANITIZE=ON $(CMAKE_FLAGS)

# Everything of the optimized folder (developers; the tests run from $(TEST_BUILD)).
build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Main job: the demo application, built with only what it needs.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target vendari
	bash scripts/run-main.sh $(BUILD)

# The whole suite under the sanitizers: the one build CI makes.
test: test-build
	bash scripts/run-tests.sh $(TEST_BUILD)

test-build: deps $(TEST_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)

# The suite of an existing sanitizer build, without building.
test-run:
	bash scripts/run-tests.sh $(TEST_BUILD)

test-asan: test

# libFuzzer binaries (clang), e.g. ./build-fuzz/fuzz/fuzz_xml fuzz/corpus/fuzz_xml
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVD_FUZZ=ON -DVD_SANITIZE=ON -DVD_BUILD_TESTS=OFF -DVD_BUILD_BENCH=OFF -DVD_BUILD_TOOLS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS each, from its corpus; new inputs and
# crashes land in a temporary folder, never in fuzz/corpus/.
FUZZ_SECONDS ?= 30
fuzz-run: fuzz
	bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	bash scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD)
