# make run ARGS="..."   set up, build and start the game
# make test             set up, build and run every test
# make build            only build
BUILD ?= build
CMAKE_ARGS ?=
# Extra ctest arguments, e.g. TEST_ARGS="-L race" or TEST_ARGS="-LE long".
TEST_ARGS ?=
JOBS ?= $(shell nproc)
ARGS ?=
# A new build folder is first trained for profile-guided optimisation (scripts/train-profile.sh),
# and the game is then built by the counts and optimised across its libraries at its link;
# PGO=off leaves both out (sanitizer and debug builds).
PGO ?= on
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
CONFIGURE_PGO = $(CONFIGURE) -DLEANLINE_PROFILE_USE=$(abspath $(BUILD))/profile -DLEANLINE_LTO=ON

.PHONY: setup build run test bench profile format clean

setup:
	@./scripts/setup.sh

$(BUILD)/CMakeCache.txt:
ifeq ($(PGO),on)
	./scripts/train-profile.sh $(BUILD) $(CMAKE_ARGS)
	$(CONFIGURE_PGO) $(CMAKE_ARGS)
else
	$(CONFIGURE) $(CMAKE_ARGS)
endif

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

run: setup
	@$(MAKE) --no-print-directory build
	./$(BUILD)/leanline $(ARGS)

test: setup
	@$(MAKE) --no-print-directory build
	./scripts/run-tests.sh $(BUILD) $(TEST_ARGS)

# Google Benchmark figures, then whole-process races (headless; the window one needs $DISPLAY).
bench: setup
	@$(MAKE) --no-print-directory build
	./$(BUILD)/bench/leanline_bench
	./bench/quick_race_bench.sh $(BUILD)
	./bench/race_bench.sh $(BUILD)
	@if [ -n "$$DISPLAY" ]; then ./bench/window_bench.sh $(BUILD); else echo "bench: no DISPLAY, window benchmark skipped"; fi

# Trains the build folder's profile again (after changes) and builds all of it by the counts.
profile:
	./scripts/train-profile.sh $(BUILD) $(CMAKE_ARGS)
	$(CONFIGURE_PGO) $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS) --clean-first

format:
	find src tests bench tools -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
