# Front door of the project: `make run` and `make test` set up a fresh machine.
# Everything builds with CMake + Ninja into build*/ folders:
#   build/        the program alone (make run)
#   build-test/   the program and its tests (make test)
#   build-asan/   the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   build-fuzz/   the libFuzzer targets (clang)
#   build-bench/  the benchmarks
#   build-python/ the Python module (make python)
#   build-r/      the R package, installed into build-r/r/library (make r)

JOBS        ?= $(shell nproc)
BUILD       := build
BUILD_TEST  := build-test
BUILD_ASAN  := build-asan
BUILD_FUZZ  := build-fuzz
BUILD_BENCH := build-bench
BUILD_PYTHON := build-python
BUILD_R     := build-r
FUZZ_SECONDS ?= 300

.PHONY: all build run test test-release test-asan fuzz fuzz-long bench python r figure-screenshot clean

all: build

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNELO_TESTS=OFF

# Only what building and running need, and only the program.
build:
	@./scripts/install-deps run
	@$(MAKE) --no-print-directory $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target varnelo

# Runs the program in the folder where make was started, so relative file
# names and piped answers reach it as they would without make. The build's
# own messages go to the error stream, so standard output is the session.
run:
	@$(MAKE) --no-print-directory build >&2
	@cd "$(CURDIR)" && exec "$(CURDIR)/$(BUILD)/varnelo"

test:
	@./scripts/install-deps test
	@$(MAKE) --no-print-directory test-release test-asan fuzz

$(BUILD_TEST)/build.ninja:
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Release

test-release: $(BUILD_TEST)/build.ninja
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && ctest --output-on-failure -j $(JOBS)

$(BUILD_ASAN)/build.ninja:
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNELO_SANITIZE=ON

test-asan: $(BUILD_ASAN)/build.ninja
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

$(BUILD_FUZZ)/build.ninja:
	CXX=clang++-14 cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNELO_FUZZ=ON

# A fixed seed and a fixed number of runs per target: a red run reproduces.
fuzz: $(BUILD_FUZZ)/build.ninja
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	./tests/fuzz/run-fuzz $(BUILD_FUZZ)

# A longer, time-boxed search (FUZZ_SECONDS in all), for use by hand.
fuzz-long: $(BUILD_FUZZ)/build.ninja
	@./scripts/install-deps test
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	./tests/fuzz/run-fuzz $(BUILD_FUZZ) long $(FUZZ_SECONDS)

$(BUILD_BENCH)/build.ninja:
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNELO_TESTS=OFF -DVARNELO_BENCH=ON

bench:
	@./scripts/install-deps bench
	@$(MAKE) --no-print-directory $(BUILD_BENCH)/build.ninja
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	./$(BUILD_BENCH)/bench/varnelo_bench
	@if [ -f bench/peers.py ]; then /usr/bin/python3 bench/peers.py ./$(BUILD_BENCH)/bench/varnelo_bench; fi
	@if [ -d $(BUILD_BENCH)/r/library/varnelo ]; then \
	  R_LIBS=$(BUILD_BENCH)/r/library Rscript bench/r_package.R ./$(BUILD_BENCH)/bench/varnelo_bench; fi

$(BUILD_PYTHON)/build.ninja:
	cmake -S . -B $(BUILD_PYTHON) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNELO_TESTS=OFF -DVARNELO_PYTHON=ON

# The Python module, built for Debian's python3 and installed where it (and
# a python3 of the same version earlier in PATH) imports it from.
python:
	@./scripts/install-deps python
	@$(MAKE) --no-print-directory $(BUILD_PYTHON)/build.ninja
	cmake --build $(BUILD_PYTHON) -j $(JOBS) --target varnelo_python
	./scripts/install-python-module $(BUILD_PYTHON)/python

$(BUILD_R)/build.ninja:
	cmake -S . -B $(BUILD_R) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNELO_TESTS=OFF -DVARNELO_PYTHON=OFF -DVARNELO_R=ON

# The R package: the analysis libraries built, then R CMD INSTALL into the
# build's library folder, then a copy into the user's R library, so that
# library(varnelo) loads it (no root needed).
r:
	@./scripts/install-deps r
	@$(MAKE) --no-print-directory $(BUILD_R)/build.ninja
	cmake --build $(BUILD_R) -j $(JOBS) --target varnelo_r
	./scripts/install-r-package $(BUILD_R)/r/library

# The README's figure, made by the program.
figure-screenshot: build
	./scripts/figure-screenshot $(CURDIR)/$(BUILD)/varnelo

clean:
	rm -rf $(BUILD) $(BUILD_TEST) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_BENCH) $(BUILD_PYTHON) $(BUILD_R)
