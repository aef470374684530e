# Two commands do everything on a fresh Debian 12 machine:
#   make        install what is missing, build every target, fill dist/
#   make test   the same set-up and build, then every test of every target
#   make fuzz   the fuzzers for longer (FUZZ_SECONDS each, default 600); keeps
#               the inputs that found new coverage in tests/fuzz/corpus/
PRESETS := linux-x64 linux-x64-release linux-x86 win32 win64 fuzz
FUZZ_SECONDS ?= 600
JOBS ?= $(shell nproc)

.PHONY: all setup build dist test fuzz clean $(PRESETS)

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

fuzz: setup
	@scripts/fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf build dist
