# The two commands of the README. Each installs what is missing first.
BUILD_RUN   := build/release
BUILD_TEST  := build/asan
BUILD_TEST_RELEASE := build/release-test
BUILD_BENCH := build/bench
JOBS        ?= $(shell nproc)

# Compiler cache keys relative to the checkout, so that another clone of the
# tree (CI's) finds what this one compiled.
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: run test test-release bench bench-all deps build-run build-test build-test-release build-bench clean

deps:
	@./tools/install-deps.sh

build-run: deps
	@cmake -S . -B $(BUILD_RUN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_TESTS=OFF >/dev/null
	@cmake --build $(BUILD_RUN) -j $(JOBS)

run: build-run
	@./tools/run-panel.sh $(BUILD_RUN)

build-test: deps
	@cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIVO_SANITIZE=ON -DKIVO_FUZZ=ON >/dev/null
	@cmake --build $(BUILD_TEST) -j $(JOBS)

# An optimised build without sanitizers runs the suite once more: memory
# that a Debug build leaves intact (a finished stack frame, an uninitialised
# word) is reused there, so faults the sanitizers miss still show.
build-test-release: deps
	@cmake -S . -B $(BUILD_TEST_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_TESTS=ON >/dev/null
	@cmake --build $(BUILD_TEST_RELEASE) -j $(JOBS)

test: build-test
	@cd $(BUILD_TEST) && ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure --timeout 300 -j $(JOBS)
	@$(MAKE) --no-print-directory test-release

test-release: build-test-release
	@cd $(BUILD_TEST_RELEASE) && ctest --output-on-failure --timeout 300 -j $(JOBS)

build-bench: deps
	@cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_TESTS=OFF -DKIVO_BENCH=ON >/dev/null
	@cmake --build $(BUILD_BENCH) -j $(JOBS)

# The figures of the README in one table; OLD=<build directory or git
# revision> compares the panel's start, memory and iteration with that tree.
bench: build-bench
	@./bench/ratios.py --build $(BUILD_BENCH) $(if $(OLD),--old $(OLD))

# Every benchmark program with its whole output.
bench-all: build-bench
	@for b in $(BUILD_BENCH)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf build
