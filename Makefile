# make          the shipped set: the 32-bit Windows modules, the release archive
#               dist/dsp2gui-<version>-win32.zip and the plughost command
#               (build/linux-x64-release/host/plughost); installs only what those need
# make test     every target with its tests, test programs, fuzzers and
#               benchmarks, then every test; installs every tool the tests use
# make install  plughost into $(PREFIX)/bin (PREFIX=/usr/local)
# make docs     docs/modules.md, the archive's manual docs/manual.html and the
#               sampling plots anew from the built modules
# make fuzz     the fuzzers for longer (FUZZ_SECONDS each, default 600); keeps
#               the inputs that found new coverage in tests/fuzz/corpus/
# make bench    the hot paths timed beside their peers, instruction counts,
#               memory per instance and the sizes of the shipped files
# make bench-baseline  rewrites the instruction budgets (bench/instruction_baseline.txt)
PRESETS := linux-x64 linux-x64-tsan linux-x64-release linux-x86 win32 win64 fuzz
FUZZ_SECONDS ?= 600
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
PLUGHOST := build/linux-x64-release/host/plughost

.PHONY: all setup setup-docs setup-test build build-test dist test install docs fuzz bench bench-baseline \
        clean exhaustive

all: dist

setup:
	@scripts/setup.sh

setup-docs:
	@scripts/setup.sh docs

setup-test:
	@scripts/setup.sh test

# A preset configured here without its tests: `make` on a fresh clone sets up
# and builds no test program. A tree `make test` configured keeps its tests.
configure = [ -f build/$(1)/CMakeCache.txt ] || cmake --preset $(1) -DDSP2GUI_BUILD_TESTS=OFF >/dev/null
configure_tests = grep -q '^DSP2GUI_BUILD_TESTS:BOOL=ON' build/$(1)/CMakeCache.txt 2>/dev/null || \
	cmake --preset $(1) -DDSP2GUI_BUILD_TESTS=ON >/dev/null

build: setup
	@$(call configure,win32)
	@echo "==== build win32: the modules and the release archive"
	@cmake --build --preset win32 --target release_archive -j $(JOBS)
	@$(call configure,linux-x64-release)
	@echo "==== build linux-x64-release: plughost"
	@cmake --build --preset linux-x64-release --target plughost_tool -j $(JOBS)

dist: build
	@scripts/fill-dist.sh
	@echo "plughost: $(PLUGHOST)"

# Every preset with its tests, reconfigured where `make` left them out.
build-test: setup-test
	@for preset in $(PRESETS); do \
	  $(call configure_tests,$$preset) || exit 1; \
	  echo "==== build $$preset"; \
	  cmake --build --preset $$preset -j $(JOBS) || exit 1; \
	done
	@scripts/fill-dist.sh

test: build-test
	@scripts/test-all.sh

install: build
	@cmake --install build/linux-x64-release --prefix "$(PREFIX)" --component plughost

docs: setup-docs
	@$(call configure,linux-x64-release)
	@cmake --build --preset linux-x64-release --target plughost_tool modules -j $(JOBS)
	@scripts/docs.sh

fuzz: setup-test
	@scripts/fuzz.sh $(FUZZ_SECONDS)

# Only the native build without sanitizers is measured; win32 for the sizes.
BENCH_PRESETS := linux-x64-release win32

bench: setup-test
	@for preset in $(BENCH_PRESETS); do \
	  $(call configure_tests,$$preset) || exit 1; \
	  cmake --build --preset $$preset -j $(JOBS) >/dev/null || exit 1; \
	done
	@scripts/bench.sh

bench-baseline: setup-test
	@$(call configure_tests,linux-x64-release)
	@cmake --build --preset linux-x64-release -j $(JOBS) >/dev/null
	@sh scripts/instruction-budget.sh update build/linux-x64-release/bench/instruction_counts bench/instruction_baseline.txt

clean:
	rm -rf build dist

# Opt-in: tenDigitText against the exact reference on all 2^32 floats.
exhaustive: setup-test
	@$(call configure_tests,linux-x64-release)
	cmake --build --preset linux-x64-release --target ten_digit_text_all -j $(JOBS)
	build/linux-x64-release/tests/ten_digit_text_all --threads $(JOBS)
