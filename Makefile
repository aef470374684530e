# make          the shipped set: the 32-bit Windows modules, the release archive
#               dist/dsp2gui-<version>-win32.zip, the plughost command
#               (build/linux-x64-release/host/plughost) and the modules it
#               loads itself (build/linux-x64-release/modules/); installs only
#               what those need
# make test     every target with its tests, test programs, fuzzers and
#               benchmarks, then every test, the template project built
#               against the installed SDK included; installs every tool the tests use
# make install  the SDK for module authors into $(PREFIX) (default /usr/local):
#               plughost and the i386 plughost it hands 32-bit modules to, the
#               framework's headers and static libraries (linux-x64, win32), the
#               CMake package find_package(dsp2gui), the mingw toolchain file,
#               the template project (share/dsp2gui/template) and the modules
# make sdk      the same tree as dist/dsp2gui-<version>-sdk-linux-x64.tar.gz
# make docs     docs/modules.md, the archive's manual docs/manual.html and the
#               sampling plots anew from the built modules
# make fuzz     the fuzzers for longer (FUZZ_SECONDS each, default 600); keeps
#               the inputs that found new coverage in tests/fuzz/corpus/;
#               FUZZ_ONLY="pe_image scenario" runs only the named targets or modules
# make bench    the hot paths timed beside their peers, instruction counts,
#               memory per instance and the sizes of the shipped files
# make bench-baseline  adds the instruction budgets of paths that have none
#               yet (a new module's) to bench/instruction_baseline.txt (x86-64),
#               bench/instruction_baseline_i686.txt and, for the relay paths of
#               the shipped win32 files, bench/instruction_baseline_pe32.txt
#               and keeps the others;
#               PARTS="relay/int2guiint sampling/" rewrites only the budgets of
#               the paths whose id contains a part
PRESETS := linux-x64 linux-x64-tsan linux-x64-release linux-x86 win32 win64 fuzz
FUZZ_SECONDS ?= 600
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
PLUGHOST := build/linux-x64-release/host/plughost

.PHONY: all setup setup-docs setup-test build build-sdk build-test dist test install sdk docs fuzz bench \
        bench-baseline clean exhaustive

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
	@echo "==== build linux-x64-release: plughost and the modules it loads"
	@cmake --build --preset linux-x64-release --target plughost_tool modules -j $(JOBS)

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

# What the SDK takes beyond `make`: the i386 plughost.
build-sdk: build
	@$(call configure,linux-x86)
	@echo "==== build linux-x86: the i386 plughost, for the 32-bit modules"
	@cmake --build --preset linux-x86 --target plughost_tool -j $(JOBS)

install: build-sdk
	@scripts/install-sdk.sh "$(PREFIX)"
	@echo "installed the SDK in $(PREFIX); the template: $(PREFIX)/share/dsp2gui/template"

sdk: build-sdk
	@scripts/pack-sdk.sh

docs: setup-docs
	@$(call configure,linux-x64-release)
	@cmake --build --preset linux-x64-release --target plughost_tool modules -j $(JOBS)
	@scripts/docs.sh

fuzz: setup-test
	@scripts/fuzz.sh $(FUZZ_SECONDS)

# Measured: the native build without sanitizers (timings, counts, memory),
# the i386 build's instruction counts (under qemu-i386) and the shipped win32
# files (sizes, and their relay paths counted through the i386 host).
bench: setup-test
	@$(call configure_tests,linux-x64-release)
	@cmake --build --preset linux-x64-release -j $(JOBS) >/dev/null
	@$(call configure_tests,linux-x86)
	@cmake --build --preset linux-x86 --target instruction_counts module_heap -j $(JOBS) >/dev/null
	@$(call configure,win32)
	@cmake --build --preset win32 --target modules -j $(JOBS) >/dev/null
	@scripts/bench.sh

bench-baseline: setup-test
	@$(call configure_tests,linux-x64-release)
	@cmake --build --preset linux-x64-release --target instruction_counts -j $(JOBS) >/dev/null
	@sh scripts/instruction-budget.sh update build/linux-x64-release/bench/instruction_counts bench/instruction_baseline.txt $(PARTS)
	@$(call configure_tests,linux-x86)
	@cmake --build --preset linux-x86 --target instruction_counts -j $(JOBS) >/dev/null
	@DSP2GUI_COUNTER=qemu-i386 sh scripts/instruction-budget.sh update build/linux-x86/bench/instruction_counts \
	    bench/instruction_baseline_i686.txt $(PARTS)
	@$(call configure,win32)
	@cmake --build --preset win32 --target modules -j $(JOBS) >/dev/null
	@DSP2GUI_COUNTER=qemu-i386 DSP2GUI_BENCH_ONLY=relay/ DSP2GUI_BENCH_MODULE_DIR=build/win32/modules \
	    sh scripts/instruction-budget.sh update build/linux-x86/bench/instruction_counts \
	    bench/instruction_baseline_pe32.txt $(PARTS)

clean:
	rm -rf build dist

# Opt-in: tenDigitText against the exact reference on all 2^32 floats, and
# roundToInt's ways against each other and the SSE unit on all of them.
exhaustive: setup-test
	@$(call configure_tests,linux-x64-release)
	cmake --build --preset linux-x64-release --target ten_digit_text_all rounding_all -j $(JOBS)
	build/linux-x64-release/tests/ten_digit_text_all --threads $(JOBS)
	build/linux-x64-release/tests/rounding_all --threads $(JOBS)
