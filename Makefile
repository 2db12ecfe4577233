# The two commands of the README:
#   make print  installs what is missing, builds the release preset and prints
#               the sample document through the driver into out/sample.pxl
#   make test   installs what is missing, runs the fuzz targets (side by side) for a bounded
#               time, the threaded tests under ThreadSanitizer, then builds the
#               debug preset (ASan+UBSan) and runs every test with ctest
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 15

.PHONY: all deps deps-bench test test-debug test-tsan test-fuzz print release bench clean

all: test

deps:
	@bash .ci/deps.sh

# The benchmarks also need what they compare against (Ghostscript).
deps-bench:
	@bash .ci/deps.sh bench

test: deps test-fuzz test-tsan test-debug

test-debug:
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	cd build/debug && ctest --output-on-failure -j $(JOBS) --timeout 300

test-tsan:
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS) --target thread_tests
	cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -j $(JOBS) --timeout 300 -L threads --no-tests=ignore

test-fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target fuzz_targets
	bash fuzz/run.sh build/fuzz/bin $(FUZZ_SECONDS) $(JOBS)

release:
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# The print host and what it loads (the driver, the user-interface and outside
# libraries, the compiled models); the benchmarks are left to `make bench`.
print: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target pxlprint
	@bash tools/print_sample.sh build/release out/sample.pxl

# Every benchmark runs to its end; one that fails fails the target.
bench: deps-bench release
	@bash bench/run.sh build/release/bin

clean:
	rm -rf build out
