# Thin front door over CMake. `make run` builds and starts the demo,
# `make test` builds and runs every test but the browser ones (make test-web);
# both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test bench docs clean setup-web web serve test-web package package-check windows

all: build

setup:
	@scripts/setup.sh

# Quiet: nothing to do prints nothing, work prints one line, a failure the
# tail of $(BUILD)/build.log (scripts/build.sh).
configure: setup
	@scripts/build.sh --configure-only $(BUILD)

build: setup
	@scripts/build.sh $(BUILD) $(JOBS)

# The demo reads its data files from the current folder: the build folder.
run: build
	@cd $(BUILD) && ./quorvex

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE web

# The renderer's benchmarks and their summary table; not part of `make test`.
BENCH_ARGS ?= --benchmark_repetitions=5 --benchmark_min_time=0.2 --benchmark_enable_random_interleaving=true
bench: build
	@cd $(BUILD) && bench/quorvex_bench $(BENCH_ARGS)

# The reference manual: HTML from the public headers' comments, read by
# Doxygen (installed when missing) as the headers are installed, in
# $(BUILD)/docs/html. Any Doxygen warning fails it.
DOCS = $(abspath $(BUILD))/docs
docs:
	@scripts/install-packages.sh doxygen
	@rm -rf $(DOCS) && mkdir -p $(DOCS)/include && ln -s $(CURDIR)/src $(DOCS)/include/quorvex
	@QUORVEX_DOCS=$(DOCS) QUORVEX_VERSION=$$(sed -n 's/^project(quorvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt) \
	  doxygen Doxyfile
	@echo "$(DOCS)/html/index.html"

# Debian packages of quorvex in $(BUILD)/package (scripts/package.sh: built
# from a copy of the tree, checked by lintian); package-check installs them
# into a clean Debian 12 root, uses them there and purges them
# (scripts/package-check.sh). See docs/packaging.md.
package:
	@scripts/package.sh $(BUILD)/package $(JOBS)

package-check: package
	@scripts/package-check.sh $(BUILD)/package $(BUILD)/package-root

# The web edition in $(WEB_BUILD): index.html, quorvex.js, quorvex.wasm, the
# data package, the app's manifest, icons and service worker, and compressed
# copies (.gz, .br). `make serve` shows it at http://127.0.0.1:8000/, sending
# the compressed copies to the browsers that take them.
WEB_BUILD ?= build-web
PORT ?= 8000
setup-web:
	@scripts/setup.sh --web

web: build setup-web
	@scripts/build-web.sh . $(BUILD) $(WEB_BUILD) $(JOBS)

serve: web
	@python3 scripts/serve-web.py $(WEB_BUILD) $(PORT)

# The browser tests alone (label web); `make test` leaves them out.
test-web: build setup-web
	@cd $(BUILD) && ctest --output-on-failure -L web

# The Windows build, cross-compiled with mingw-w64 (installed when missing):
# $(WINDOWS_BUILD)/quorvex-VERSION-windows-x86_64.zip. scripts/windows.sh
# --check also runs its tests under wine, as CI does.
WINDOWS_BUILD ?= build-windows
windows:
	@JOBS=$(JOBS) scripts/windows.sh $(WINDOWS_BUILD)

clean:
	rm -rf $(BUILD) $(WEB_BUILD) $(WINDOWS_BUILD)
