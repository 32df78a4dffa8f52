# Convenience targets around CMake; CMake stays the build.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
RELEASE_DIR ?= build-release
PACKAGE_DIR ?= build-package
WINDOWS_DIR ?= build-windows
FUZZ_SECONDS ?= 30
FUZZ_TARGETS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: build demo test test-sanitize fuzz fuzz-coverage bench windows test-windows package package-deb package-windows clean

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Converts each bundled example pair in a fresh temporary directory and shows
# the result: the lists of the old format, then today's. Builds the converter
# only: the tests would take minutes on a small machine.
demo:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS) --target nl2veldran
	scripts/demo.sh $(BUILD_DIR)/nl2veldran examples
	scripts/demo.sh $(BUILD_DIR)/nl2veldran examples/today

# CMake leaves the tests out when GoogleTest is missing; say so rather than pass on no tests.
test: build
	@if [ ! -f $(BUILD_DIR)/tests/CTestTestfile.cmake ]; then \
	    echo "make test: the tests need GoogleTest, which is missing: install libgtest-dev" \
	         "(Debian and Ubuntu: sudo apt-get install libgtest-dev) and run make test again." >&2; \
	    exit 1; \
	fi
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DNL2VELDRAN_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Runs each fuzz target for FUZZ_SECONDS, or those named in FUZZ_TARGETS (needs clang).
fuzz:
	JOBS=$(JOBS) scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# What whole_run's corpus reaches of the converter, by llvm-cov (needs clang and llvm).
fuzz-coverage:
	JOBS=$(JOBS) scripts/fuzz-coverage.sh $(FUZZ_DIR)

# Release build, generated lists, timings against the I/O floor, peak memory, checksums, micro-benchmarks.
bench:
	scripts/bench.sh $(RELEASE_DIR)

# nl2veldran.exe, cross-built with mingw-w64 and linked statically.
windows:
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DNL2VELDRAN_TESTS=ON
	cmake --build $(WINDOWS_DIR) -j $(JOBS) --target nl2veldran

# The tests of the platform seam and the unit tests over the in-memory
# platform built for Windows, and the end-to-end tests against
# nl2veldran.exe, all under wine.
test-windows: build windows
	cmake --build $(WINDOWS_DIR) -j $(JOBS)
	scripts/test-windows.sh $(BUILD_DIR) $(WINDOWS_DIR)

# Both packages: the .deb and the Windows archive.
package: package-deb package-windows

# Release build, then the .deb built with CPack and checked, lintian included.
package-deb:
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DNL2VELDRAN_TESTS=OFF
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	scripts/package-check.sh $(PACKAGE_DIR)

# nl2veldran-<version>-win64.zip from the Windows build, checked file by file.
package-windows: windows
	scripts/archive-check.sh $(WINDOWS_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(RELEASE_DIR) $(PACKAGE_DIR) $(WINDOWS_DIR)
