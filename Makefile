# Hebdora: `make run` renders the sample week, `make test` runs the whole suite.
JOBS ?= $(shell nproc)
BUILD ?= build
SANBUILD ?= build-asan
CMAKE_FLAGS ?=

.PHONY: all deps configure build test test-normal test-sanitize run bench demo install clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test-normal: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(SANBUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=Debug -DHEBDORA_SANITIZE=ON -DHEBDORA_BUILD_BENCH=OFF $(CMAKE_FLAGS)

test-sanitize: deps $(SANBUILD)/CMakeCache.txt
	cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

test: test-normal test-sanitize

run: build
	@$(BUILD)/bin/hebdora-render --out $(BUILD)/week.png

demo: build
	$(BUILD)/bin/hebdora-demo

bench: build
	$(BUILD)/bin/bench_paint
	$(BUILD)/bin/bench_pointer
	$(BUILD)/bin/bench_texts

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD) $(SANBUILD)
