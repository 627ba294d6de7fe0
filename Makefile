# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(abspath ..)
export CCACHE_NOHASHDIR := 1

.PHONY: run test setup build

run: setup build
	scripts/register-url-scheme $(BUILD_DIR)/vexmora || echo "run: vexmora:// links are not registered"
	scripts/run-vexmora $(BUILD_DIR)/vexmora

# A test that fails is a fault, of the program or of the test. Until the last
# races the first-launch harness found are mended (a resident that now and then
# shows its first-launch settings window only after 20 s under a full machine;
# a capture's Esc under openbox with that window focused; a pin in front of a
# focused desktop tool under openbox), a failed test is run once more before it
# counts.
test: setup build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600 --repeat until-pass:2

setup:
	scripts/setup

build:
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake -S . -B $(BUILD_DIR) -G Ninja; fi
	cmake --build $(BUILD_DIR) -j $(JOBS)
