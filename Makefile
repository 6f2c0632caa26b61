# The README's two commands: `make run` starts Quietkeep, `make test` runs every test.
# Each first installs the missing Debian packages, then configures and builds incrementally.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

PREFIX ?= /usr/local

.PHONY: all deps build run test screenshots clean format format-check install uninstall package icons

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/quietkeep

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Renders every registered screen, sheet and kit sheet offscreen, light and dark, to $(BUILD)/screenshots/.
screenshots: build
	$(BUILD)/tools/screenshots/quietkeep-screenshots $(BUILD)/screenshots
	$(BUILD)/tools/screenshots/quietkeep-screenshots --large-font $(BUILD)/screenshots long-names

clean:
	rm -rf $(BUILD)

# C++ sources in the repository's style (.clang-format); format-check changes nothing and fails on a difference.
FORMAT_SOURCES = $(shell git ls-files '*.cpp' '*.h')
format:
	@clang-format -i $(FORMAT_SOURCES)

format-check:
	@clang-format --dry-run -Werror $(FORMAT_SOURCES)

# Installs the programs and the desktop integration under PREFIX (staged below DESTDIR when it is set); `uninstall`
# removes what the last install put there. CMake's manifest names the files without DESTDIR (and `cpack` rewrites it),
# so the install keeps its own list of the paths it wrote, DESTDIR included. `package` builds a .deb for /usr in $(BUILD).
INSTALLED = $(BUILD)/installed-files.txt

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt > $(INSTALLED)

uninstall:
	@[ -f $(INSTALLED) ] || { echo "uninstall: nothing installed from $(BUILD) ($(INSTALLED) is missing)" >&2; exit 1; }
	xargs -r -d '\n' rm -f -- < $(INSTALLED)
	-update-mime-database $(PREFIX)/share/mime
	-update-desktop-database -q $(PREFIX)/share/applications
	rm -f $(INSTALLED)

package: build
	cd $(BUILD) && cpack -G DEB

# Renders the icon's PNGs from its SVG; they are committed.
icons: build
	for size in 16 24 32 48 64 128 256 512; do \
		$(BUILD)/tools/icons/quietkeep-render-icon packaging/icons/com.ombrelian.quietkeep.svg packaging/icons $$size; \
	done
	cp packaging/icons/256.png packaging/icons/QuietkeepIcon.png
