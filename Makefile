# The front door. `make run` starts the client; `make test` runs every test.
BUILD      ?= build/i686
BUILD_X64  ?= build/x86_64
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps build build-x64 test run clean skins

all: build

deps:
	scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake $(CMAKE_ARGS)

$(BUILD_X64)/build.ninja:
	cmake -S . -B $(BUILD_X64) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-mingw.cmake -DBUILD_TESTING=OFF $(CMAKE_ARGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The 64-bit build is compiled to keep the code free of pointer truncation; it is not shipped.
build-x64: $(BUILD_X64)/build.ninja
	cmake --build $(BUILD_X64) -j $(JOBS)

test: deps
	$(MAKE) build build-x64
	scripts/run-tests.sh $(BUILD)

run: deps build
	scripts/run-client.sh $(BUILD)

# Draws the PNG skins and the icon into src/res again (they are committed).
# Debian's interpreter: python3-pil is installed for it.
PYTHON ?= /usr/bin/python3
skins:
	$(PYTHON) tools/skin/make_skins.py src/res

clean:
	rm -rf build
