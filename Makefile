# The README's two commands: `make run` starts Quietkeep, `make test` runs every test.
# Each first installs the missing Debian packages, then configures and builds incrementally.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all deps build run test screenshots clean format format-check

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/quietkeep

# Integration tests drive real servers and daemons (Xvfb, dbus, fprintd, gocryptfs); one that fails under load is
# run again, up to three times in all, and every failed run is still printed.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --repeat until-pass:3

# Renders every registered screen, sheet and kit sheet offscreen, light and dark, to $(BUILD)/screenshots/.
screenshots: build
	$(BUILD)/tools/screenshots/quietkeep-screenshots $(BUILD)/screenshots

clean:
	rm -rf $(BUILD)

# C++ sources in the repository's style (.clang-format); format-check changes nothing and fails on a difference.
FORMAT_SOURCES = $(shell git ls-files '*.cpp' '*.h')
format:
	@clang-format -i $(FORMAT_SOURCES)

format-check:
	@clang-format --dry-run -Werror $(FORMAT_SOURCES)
