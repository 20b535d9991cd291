# make demo   - install what is missing, build, and run the example programs through the tools
# make test   - install what is missing, build, and run every test
# make asan / make tsan / make test-cpu / make bench / make screenshots - see README.md
# make fuzz / make fuzz-replay - libFuzzer targets (fuzz/), for FUZZ_SECONDS each / over the stored corpora
# make format-check - every C++ file as .clang-format says
# make names-check - every name as the kit's convention says (docs/ARCHITECTURE.md, "Names")
#
# Each build is a preset of CMakePresets.json (release, asan, tsan, fuzz) in its own folder: build/,
# build-asan/, build-tsan/, build-fuzz/. `cmake --preset NAME` and `ctest --preset NAME` do the same by hand.
PRESET ?= release
BUILD  := $(if $(filter release,$(PRESET)),build,build-$(PRESET))
JOBS   ?= $(shell nproc)

.PHONY: all deps configure build test demo asan tsan test-cpu bench screenshots fuzz fuzz-build fuzz-replay format-check names-check clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

demo: build
	@scripts/demo $(BUILD)/bin

# Address and undefined-behaviour sanitizers over the whole tree. Leaks inside Qt, fontconfig and the
# GL stack (caches kept until exit) are suppressed (scripts/lsan.supp); leaks of our own code are not.
asan:
	@$(MAKE) --no-print-directory test PRESET=asan

# Thread sanitizer over the board simulator's machine tests (label machine: the machine, its stress
# tests and the board window's tests). Reports from inside Qt, which is not built with the sanitizer,
# are suppressed (scripts/tsan.supp). The disassembler has no threads and is left out of this build.
tsan:
	@$(MAKE) --no-print-directory test PRESET=tsan

# libFuzzer targets (fuzz/) with the address and undefined-behaviour sanitizers, built by clang in
# build-fuzz. `make fuzz` runs each for FUZZ_SECONDS from the stored seeds and keeps what it finds in
# build-fuzz/corpus/<target> (crashes in build-fuzz/artifacts/; the stored corpora are never written);
# `make fuzz-replay` runs the stored corpora fuzz/corpus/<target> once.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= anvil_source anvil_optable chisel_binary chisel_dump chisel_pages tape_load intel_hex kestrel_keys richtext_writers

fuzz-build: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))

fuzz: fuzz-build
	@mkdir -p build-fuzz/artifacts
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$t && cp -n fuzz/corpus/$$t/* build-fuzz/corpus/$$t/; \
	  dict=; [ -f fuzz/$$t.dict ] && dict=-dict=fuzz/$$t.dict; \
	  echo "== fuzz $$t for $(FUZZ_SECONDS) s"; \
	  build-fuzz/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=30 -rss_limit_mb=3072 -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/artifacts/$$t- $$dict build-fuzz/corpus/$$t 2>build-fuzz/$$t.log \
	    || { tail -40 build-fuzz/$$t.log; exit 1; }; \
	  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' build-fuzz/$$t.log; \
	done

fuzz-replay: fuzz-build
	@for t in $(FUZZ_TARGETS); do \
	  echo "== replay $$t ($$(ls fuzz/corpus/$$t | wc -l) inputs)"; \
	  find fuzz/corpus/$$t -type f -print0 | xargs -0 build-fuzz/fuzz/$$t -timeout=60 >build-fuzz/$$t-replay.log 2>&1 \
	    || { tail -40 build-fuzz/$$t-replay.log; exit 1; }; \
	done

# The long Z80 instruction exerciser (zexdoc, all 67 groups) through the CPU layer.
test-cpu: build
	@ctest --preset cpu

bench: build
	@for b in bench/*/run; do echo "== $$b"; $$b $(BUILD)/bin || exit 1; done

# Every C++ file as .clang-format says (scripts/check-format; --fix formats them).
format-check: deps
	@scripts/check-format

# Every name of the tree as the kit's convention says (docs/ARCHITECTURE.md, "Names"): clang-tidy's
# naming check over every translation unit (scripts/check-names, .clang-tidy).
names-check: configure
	@scripts/check-names

# The README's pictures of the three windows (docs/images/), made by scripts/screenshots.
screenshots: build
	@scripts/screenshots $(BUILD)/bin

clean:
	@rm -rf build build-asan build-tsan build-fuzz
