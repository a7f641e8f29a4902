# SPDX-License-Identifier: MIT
# Velmora: build, run, test and benchmark. Every target installs what it needs first.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: deps build build-sanitize run test test-sanitize bench package clean

deps:
	scripts/install-deps

# Line tables (-g1) are enough for backtraces and build about a quarter faster than full debug info.
build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
	cmake --build $(BUILD) --parallel $(JOBS)

# Without a gauge at hand the program starts on the built-in demo gauge.
run: build
	$(BUILD)/velmora --demo

test: build
	ctest --test-dir $(BUILD) --output-on-failure --parallel $(JOBS)

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer
# (tests/sanitizers holds the few suppressions for Qt and system libraries).
build-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELMORA_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) --parallel $(JOBS)

# The user journeys (label journeys) drive the window, not memory-sensitive code, and
# the package check (label package) installs nothing sanitized: both run in make test.
test-sanitize: build-sanitize
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure --parallel $(JOBS) -LE 'journeys|package'

# The Debian package, velmora_<version>_amd64.deb in $(BUILD).
package: build
	cmake --build $(BUILD) --target package

bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || exit 1; done

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
