# Thin front door over CMake. `make run` builds and starts the demo,
# `make test` builds and runs every test; both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test bench clean

all: build

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The demo reads its data files from the current folder: the build folder.
run: build
	@cd $(BUILD) && ./quorvex

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The renderer's benchmarks and their summary table; not part of `make test`.
BENCH_ARGS ?= --benchmark_repetitions=5 --benchmark_min_time=0.2 --benchmark_enable_random_interleaving=true
bench: build
	@cd $(BUILD) && bench/quorvex_bench $(BENCH_ARGS)

clean:
	rm -rf $(BUILD)
