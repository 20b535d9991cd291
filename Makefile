# make demo   - install what is missing, build, and run the example programs through the tools
# make test   - install what is missing, build, and run every test
# make asan / make tsan / make test-cpu / make bench - see README.md
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DKIT_WERROR=ON

.PHONY: all deps configure build test demo asan tsan test-cpu bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow

demo: build
	@scripts/demo $(BUILD)/bin

# Address and undefined-behaviour sanitizers over the whole tree.
asan:
	@$(MAKE) --no-print-directory test BUILD=build-asan CMAKE_FLAGS='$(CMAKE_FLAGS) -DKIT_SANITIZERS=address,undefined -DCMAKE_BUILD_TYPE=Debug'

# Thread sanitizer over the board simulator's machine tests.
tsan:
	@$(MAKE) --no-print-directory build BUILD=build-tsan CMAKE_FLAGS='$(CMAKE_FLAGS) -DKIT_SANITIZERS=thread -DCMAKE_BUILD_TYPE=Debug'
	@cd build-tsan && ctest --output-on-failure -j $(JOBS) -L machine

# The long Z80 instruction exerciser (zexdoc, all 67 groups) through the CPU layer.
test-cpu: build
	@cd $(BUILD) && ctest --output-on-failure -L slow

bench: build
	@for b in bench/*/run; do echo "== $$b"; $$b $(BUILD)/bin || exit 1; done

clean:
	@rm -rf build build-asan build-tsan
