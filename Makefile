# Thin front door over CMake. `make run` builds and starts the demo,
# `make test` builds and runs every test; both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test clean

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

clean:
	rm -rf $(BUILD)
