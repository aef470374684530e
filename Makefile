# Two commands do everything on a fresh Debian 12 machine:
#   make        install what is missing, build every target, fill dist/
#   make test   the same set-up and build, then every test of every target
#   make docs   writes docs/modules.md anew from the built modules (after adding or changing one)
#   make fuzz   the fuzzers for longer (FUZZ_SECONDS each, default 600); keeps
#               the inputs that found new coverage in tests/fuzz/corpus/
#   make bench  the hot paths timed beside their peers, instruction counts,
#               memory per instance and the sizes of the shipped files
#   make bench-baseline  rewrites the instruction budgets (bench/instruction_baseline.txt)
PRESETS := linux-x64 linux-x64-release linux-x86 win32 win64 fuzz
FUZZ_SECONDS ?= 600
JOBS ?= $(shell nproc)

.PHONY: all setup build dist test docs fuzz bench bench-baseline clean exhaustive $(PRESETS)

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

docs: setup
	@[ -f build/linux-x64-release/CMakeCache.txt ] || cmake --preset linux-x64-release >/dev/null
	@cmake --build --preset linux-x64-release -j $(JOBS)
	@build/linux-x64-release/host/plughost doc -o docs/modules.md build/linux-x64-release/modules/*.sem
	@echo "docs/modules.md written from $$(ls build/linux-x64-release/modules/*.sem | wc -l) modules"

fuzz: setup
	@scripts/fuzz.sh $(FUZZ_SECONDS)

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

# Opt-in: tenDigitText against the exact reference on all 2^32 floats.
exhaustive: setup
	@[ -f build/linux-x64-release/CMakeCache.txt ] || cmake --preset linux-x64-release >/dev/null
	cmake --build --preset linux-x64-release --target ten_digit_text_all -j $(JOBS)
	build/linux-x64-release/tests/ten_digit_text_all --threads $(JOBS)
