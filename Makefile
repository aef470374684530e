# Two commands do everything on a fresh Debian 12 machine:
#   make        install what is missing, build every target, fill dist/
#   make test   the same set-up and build, then every test of every target
#   make bench  the hot paths timed beside their peers, instruction counts,
#               memory per instance and the sizes of the shipped files
#   make bench-baseline  rewrites the instruction budgets (bench/instruction_baseline.txt)
PRESETS := linux-x64 linux-x64-release linux-x86 win32 win64
JOBS ?= $(shell nproc)

.PHONY: all setup build dist test bench bench-baseline clean $(PRESETS)

all: dist

setup:
	@scripts/setup.sh

build: setup
	@for preset in $(PRESETS); do \
	  [ -f build/$$preset/CMakeCache.txt ] || cmake --preset $$preset >/dev/null || exit 1; \
	  echo "==== build $$preset"; \
	  cmake --build --preset $$preset -j $(JOBS) || exit 1; \
	done

dist: build
	@scripts/fill-dist.sh

test: build
	@scripts/test-all.sh

# Only the native build without sanitizers is measured; win32 for the sizes.
BENCH_PRESETS := linux-x64-release win32

bench: setup
	@for preset in $(BENCH_PRESETS); do \
	  [ -f build/$$preset/CMakeCache.txt ] || cmake --preset $$preset >/dev/null || exit 1; \
	  cmake --build --preset $$preset -j $(JOBS) >/dev/null || exit 1; \
	done
	@scripts/bench.sh

bench-baseline: setup
	@[ -f build/linux-x64-release/CMakeCache.txt ] || cmake --preset linux-x64-release >/dev/null
	@cmake --build --preset linux-x64-release -j $(JOBS) >/dev/null
	@sh scripts/instruction-budget.sh update build/linux-x64-release/bench/instruction_counts bench/instruction_baseline.txt

clean:
	rm -rf build dist
