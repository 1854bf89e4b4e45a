# veltoEditor: the two everyday commands are `make run` and `make test`.
# Both install what is missing on a Debian 12 machine, build, and then run.

BUILD      ?= build
AUTO_BUILD ?= $(BUILD)/automation
ASAN_BUILD ?= $(BUILD)/asan
WIN_BUILD  ?= $(BUILD)/windows
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local

CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: all setup build automation run test test-model test-host test-page test-program \
        windows test-windows bench install package clean format

all: build

# Installs missing Debian packages (through sudo when not root) and the npm packages.
setup:
	@tools/setup.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The automation build: WebDriver enabled, scripted file dialogs. For tests only.
automation: setup
	@test -f $(AUTO_BUILD)/CMakeCache.txt || cmake -S . -B $(AUTO_BUILD) $(CMAKE_FLAGS) -DVELTO_AUTOMATION=ON -DVELTO_BUILD_TESTS=OFF
	cmake --build $(AUTO_BUILD) -j $(JOBS)

# The core and its unit tests for Windows, cross-compiled with mingw-w64 (no GTK, WebKit
# or page in it). `make test-windows` builds them and runs them under Wine.
windows: setup
	@test -f $(WIN_BUILD)/CMakeCache.txt || cmake -S . -B $(WIN_BUILD) $(CMAKE_FLAGS) \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw-w64-x86_64.cmake
	cmake --build $(WIN_BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session or under xvfb-run" >&2; \
	  exit 1; \
	fi
	./$(BUILD)/velto-editor

test: build automation
	@tools/run-tests.sh

test-model: setup
	node --test tests/model/

test-host: build
	ctest --test-dir $(BUILD) --output-on-failure

test-page: build
	node --test --test-concurrency=1 tests/page/

test-program: build automation
	xvfb-run -a -s "-screen 0 1600x1200x24" node --test --test-concurrency=1 tests/program/

test-windows: setup
	WIN_BUILD=$(WIN_BUILD) tests/windows/run.sh

bench: build automation
	node bench/run.mjs

install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	cd $(BUILD) && cpack -G DEB

format:
	cmake --build $(BUILD) --target format

clean:
	rm -rf $(BUILD)
