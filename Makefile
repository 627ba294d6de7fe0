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

.PHONY: run test setup build build-tests

run: setup build
	scripts/register-url-scheme $(BUILD_DIR)/vexmora || echo "run: vexmora:// links are not registered"
	@echo "run: those desktop entries name this clone's build; before deleting the clone, run scripts/register-url-scheme --remove"
	scripts/run-vexmora $(BUILD_DIR)/vexmora

# Each test runs once: a test that fails is a fault, of the program or of the
# test, never something to run again until it passes.
test: setup build-tests
	printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "0", "slots": %d}]}]}\n' $$(( 2 * $(JOBS) )) \
	  > $(BUILD_DIR)/test-cores.json
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(TEST_JOBS) --resource-spec-file test-cores.json --timeout 600 \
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
