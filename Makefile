# veltoEditor: the two everyday commands are `make run` and `make test`.
# Both install what is missing on a Debian 12 machine, build, and then run.

BUILD      ?= build
AUTO_BUILD ?= $(BUILD)/automation
BENCH_BUILD ?= $(BUILD)/bench
ASAN_BUILD ?= $(BUILD)/asan
WIN_BUILD  ?= $(BUILD)/windows
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local

CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: all setup setup-test build automation bench-build run test test-model test-view test-host test-page test-program \
        windows test-windows bench install package clean format

all: build

# Installs missing Debian packages (through sudo when not root) and the npm packages:
# what building and running need, and with setup-test what the tests need as well.
setup:
	@tools/setup.sh

setup-test:
	@tools/setup.sh --test

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The automation build: WebDriver enabled, scripted file dialogs. For tests only.
automation: setup
	@test -f $(AUTO_BUILD)/CMakeCache.txt || cmake -S . -B $(AUTO_BUILD) $(CMAKE_FLAGS) -DVELTO_AUTOMATION=ON -DVELTO_BUILD_TESTS=OFF
	cmake --build $(AUTO_BUILD) -j $(JOBS)

# The bench's own build: the automation build plus a handler that measures the
# engine's bare transfers, the reference of the bridge rows. Never shipped or tested.
bench-build: setup
	@test -f $(BENCH_BUILD)/CMakeCache.txt || cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS) -DVELTO_AUTOMATION=ON -DVELTO_BENCH_TRANSFER=ON -DVELTO_BUILD_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)

# The core and its unit tests for Windows, cross-compiled with mingw-w64 (no GTK, WebKit
# or page in it). `make test-windows` builds them and runs them under Wine.
windows: setup-test
	@test -f $(WIN_BUILD)/CMakeCache.txt || cmake -S . -B $(WIN_BUILD) $(CMAKE_FLAGS) \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw-w64-x86_64.cmake
	cmake --build $(WIN_BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session or under xvfb-run" >&2; \
	  exit 1; \
	fi
	./$(BUILD)/velto-editor

test: setup-test build automation
	@tools/run-tests.sh

test-model: setup
	node --test tests/model/

test-view: setup
	node --test tests/view/

test-host: build
	ctest --test-dir $(BUILD) --output-on-failure

test-page: setup-test build
	node --test --test-concurrency=1 tests/page/

test-program: setup-test build automation
	xvfb-run -a -s "-screen 0 1600x1200x24" node --test --test-concurrency=1 tests/program/

test-windows: setup-test
	WIN_BUILD=$(WIN_BUILD) tests/windows/run.sh

bench: setup-test build automation bench-build
	node bench/run.mjs

install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	cd $(BUILD) && cpack -G DEB

format:
	cmake --build $(BUILD) --target format

clean:
	rm -rf $(BUILD)
