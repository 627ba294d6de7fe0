# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Three tests per core: most tests wait far more than they compute. The
# resource file holds two `cores` a core, which the tests that compute take
# (cmake/VexmoraTestSchedule.cmake).
TEST_JOBS ?= $(shell echo $$(( 3 * $(JOBS) )))
export CCACHE_BASEDIR := $(abspath ..)
export CCACHE_NOHASHDIR := 1
# The test programs share a precompiled header: ccache may serve their
# compiles only when it overlooks the header's build time and definitions.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: run test setup build build-tests sanitize-test

run: setup build
	scripts/register-url-scheme $(BUILD_DIR)/vexmora || echo "run: vexmora:// links are not registered"
	@echo "run: those desktop entries name this clone's build; before deleting the clone, run scripts/register-url-scheme --remove"
	scripts/run-vexmora $(BUILD_DIR)/vexmora

# Each test runs once: a test that fails is a fault, of the program or of the
# test, never something to run again until it passes. CTEST_ARGS narrows the
# run (`-R regex`); `sanitize-test` runs the suite through this target.
CTEST_ARGS ?=
test: setup build-tests
	printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "0", "slots": %d}]}]}\n' $$(( 2 * $(JOBS) )) \
	  > $(BUILD_DIR)/test-cores.json
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(TEST_JOBS) --resource-spec-file test-cores.json --timeout 600 \
	  $(CTEST_ARGS) \
	  || { cd $(CURDIR) && scripts/test-failures $(BUILD_DIR); exit 8; }

setup:
	scripts/setup

build:
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake -S . -B $(BUILD_DIR) -G Ninja; fi
	cmake --build $(BUILD_DIR) -j $(JOBS) --target all benchmarks

# What the tests need: everything but the benchmarks, which no test runs.
build-tests:
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake -S . -B $(BUILD_DIR) -G Ninja; fi
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The suite under AddressSanitizer and UndefinedBehaviorSanitizer, in a build
# tree of its own (docs/development.md), through `make test`. SANITIZE_TESTS
# narrows it to the tests a ctest regular expression names, taken as written
# (a `$` in it needs no doubling). Not part of `make test`.
SANITIZE_BUILD_DIR ?= build-asan
SANITIZE_TESTS ?= .
# A sanitized program runs about three times slower: the tests built with the
# sanitizer know it and multiply the slowness they measure by as much
# (tests/support/slowness.h), and so do ctest's timeouts.
# QtWebEngine deletes objects of its own with another size than it allocated
# them with when a text pin's page goes; the runtime cannot suppress that
# report by frame, so the size check is off (every other check stays on).
# Debian 12's runtime (GCC 12) guesses the bounds of a thread's dynamic TLS
# block (a loaded library's thread-locals) from the two words before it
# whenever the block starts 16 bytes into a page, as glibc before 2.25 laid
# them out; today's glibc mallocs these blocks, so those words are the
# allocator's own header, and the leak check at exit scans a range made of
# them and crashes ("Tracer caught signal 11"). Without that interception the
# blocks are scanned as the heap blocks they are, reached from the thread's
# DTV, so a pointer held only there still counts (sanitize_dynamic_tls_test).
SANITIZE_ASAN_OPTIONS ?= new_delete_type_mismatch=0:intercept_tls_get_addr=0:detect_leaks=1:halt_on_error=1
sanitize-test: setup
	@if [ ! -f $(SANITIZE_BUILD_DIR)/build.ninja ]; then cmake -S . -B $(SANITIZE_BUILD_DIR) -G Ninja -DVEXMORA_SANITIZE=ON; fi
	ASAN_OPTIONS=$(SANITIZE_ASAN_OPTIONS) \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  $(MAKE) test BUILD_DIR=$(SANITIZE_BUILD_DIR) CTEST_ARGS='-R "$(subst $$,$$$$,$(value SANITIZE_TESTS))"'
