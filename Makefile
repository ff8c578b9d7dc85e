# Telvaro: make play builds everything and starts the game; make test builds and runs every test.
BUILD      ?= build
JOBS       ?= $(shell nproc)
SHELL      := /bin/bash
ARGS       ?= /windowed
CMAKE_FLAGS ?=

.PHONY: all setup configure build play test test-unit test-asan test-tsan test-fuzz bench clean

all: build

setup:
	@bash tools/setup/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: setup $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

play: build
	$(BUILD)/run/telvaro $(ARGS)

# The unit tests, then the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the thread
# tests under ThreadSanitizer, and a short run of every fuzzer.
test: build
	@rm -f $(BUILD)/test-summary-*.log
	@$(MAKE) --no-print-directory test-unit test-asan test-tsan test-fuzz
	@bash tools/setup/test_summary.sh $(BUILD)

test-unit:
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 600 2>&1 | tee $(BUILD)/test-summary-unit.log; exit $${PIPESTATUS[0]}

test-asan: setup
	@[ -f build-asan/build.ninja ] || cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DTELVARO_SANITIZE=address -DTELVARO_GENERATE_DATA=OFF $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS) --target telvaro_tests
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan -j $(JOBS) --output-on-failure --timeout 900 2>&1 | tee $(BUILD)/test-summary-asan.log; exit $${PIPESTATUS[0]}

test-tsan: setup
	@[ -f build-tsan/build.ninja ] || cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTELVARO_SANITIZE=thread -DTELVARO_GENERATE_DATA=OFF $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS) --target telvaro_tests
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j $(JOBS) --output-on-failure \
	  --timeout 900 -R 'Thread|Concurr' 2>&1 | tee $(BUILD)/test-summary-tsan.log; exit $${PIPESTATUS[0]}

test-fuzz: setup
	@[ -f build-fuzz/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELVARO_FUZZ=ON -DTELVARO_GENERATE_DATA=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target telvaro_fuzzers
	@bash tools/setup/run_fuzzers.sh build-fuzz/fuzz 10

bench: build
	@for b in $(BUILD)/run/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
