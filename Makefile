# SPDX-License-Identifier: MIT
# Hebdora: `make run` renders the sample week, `make test` runs the whole suite.
JOBS ?= $(shell nproc)
BUILD ?= build
SANBUILD ?= build-asan
CMAKE_FLAGS ?=

.PHONY: all deps configure build test test-normal test-sanitize run bench demo install clean \
  format format-check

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

# malloc may fail as on a real machine, so a size beyond memory is refused and tested.
test-sanitize: deps $(SANBUILD)/CMakeCache.txt
	cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 \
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
	$(BUILD)/bin/bench_layout
	$(BUILD)/bin/bench_weekview
	$(BUILD)/bin/bench_recur
	$(BUILD)/bin/bench_ical
	if [ -x $(BUILD)/bin/bench_quick ]; then $(BUILD)/bin/bench_quick; fi
	$(BUILD)/bin/bench_caldav

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# clang-format 14 with the repository's .clang-format, over every tracked C++ file.
CLANG_FORMAT ?= $(shell command -v clang-format-14 || command -v clang-format)
CXX_FILES = git ls-files -z -- '*.cpp' '*.h'

format: | deps
	@test -n "$(CLANG_FORMAT)" || { echo "clang-format is missing: scripts/install-deps"; exit 1; }
	@$(CXX_FILES) | xargs -0 -r $(CLANG_FORMAT) -i

format-check: | deps
	@test -n "$(CLANG_FORMAT)" || { echo "clang-format is missing: scripts/install-deps"; exit 1; }
	@$(CXX_FILES) | xargs -0 -r $(CLANG_FORMAT) --dry-run -Werror
	@missing=$$($(CXX_FILES) | xargs -0 -r grep -L 'SPDX-License-Identifier: MIT'); \
	  if [ -n "$$missing" ]; then echo "no SPDX-License-Identifier line:"; echo "$$missing"; exit 1; fi

# Unformatted code or a source file without its licence line fails the suite.
test: format-check

clean:
	rm -rf $(BUILD) $(SANBUILD) $(NOQTBUILD) $(CLANGBUILD)

# ---- Fuzzing (fuzz/): libFuzzer targets built with Clang in $(FUZZBUILD) ----
# `make fuzz` runs every target for FUZZ_SECONDS; `make fuzz-smoke`, part of
# `make test`, runs each for FUZZ_SMOKE_SECONDS over its corpus and fails on
# any finding. FUZZ_TARGETS picks some targets (names without fuzz_).
FUZZBUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 2
FUZZ_TARGETS ?=
FUZZ_CC ?= clang-14
FUZZ_CXX ?= clang++-14

.PHONY: fuzz fuzz-build fuzz-smoke

$(FUZZBUILD)/CMakeCache.txt: | deps
	CC=$(FUZZ_CC) CXX=$(FUZZ_CXX) cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DHEBDORA_FUZZ=ON -DHEBDORA_BUILD_TESTS=OFF -DHEBDORA_BUILD_BENCH=OFF $(CMAKE_FLAGS)

fuzz-build: deps $(FUZZBUILD)/CMakeCache.txt
	cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	FUZZ_JOBS=$(JOBS) fuzz/run $(FUZZBUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

fuzz-smoke: fuzz-build
	FUZZ_JOBS=$(JOBS) fuzz/run $(FUZZBUILD) $(FUZZ_SMOKE_SECONDS) $(FUZZ_TARGETS)

test: fuzz-smoke
# ---- end of fuzzing ----

# ---- Soak: the widget under random load for SOAK_SECONDS, in the normal build
# (bounded memory) and the sanitizer build (no leak). `make test` runs the
# same test for two seconds. ----
SOAK_SECONDS ?= 120

.PHONY: soak

soak: build $(SANBUILD)/CMakeCache.txt
	cd $(BUILD) && HEBDORA_SOAK_SECONDS=$(SOAK_SECONDS) bin/test_qt --gtest_filter='WidgetSoak.*'
	cmake --build $(SANBUILD) -j $(JOBS) --target test_qt
	cd $(SANBUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  HEBDORA_SOAK_SECONDS=$(SOAK_SECONDS) bin/test_qt --gtest_filter='WidgetSoak.*'
# ---- end of soak ----

# ---- Without Qt: the toolkit-free libraries, their tests and their install,
# configured where Qt cannot be found (CMAKE_DISABLE_FIND_PACKAGE_Qt6), to show
# that none of it needs Qt. Part of `make test`. ----
NOQTBUILD ?= build-noqt

.PHONY: test-noqt

$(NOQTBUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(NOQTBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEBDORA_WITH_QT=OFF \
	  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON $(CMAKE_FLAGS)

test-noqt: deps $(NOQTBUILD)/CMakeCache.txt
	cmake --build $(NOQTBUILD) -j $(JOBS)
	cd $(NOQTBUILD) && ctest --output-on-failure -j $(JOBS)

test: test-noqt
# ---- end of without Qt ----

# ---- Clang: the whole project and its tests built with Clang 14 in
# $(CLANGBUILD). Not part of `make test` (a second full build). ----
CLANGBUILD ?= build-clang
CLANG_CC ?= clang-14
CLANG_CXX ?= clang++-14

.PHONY: test-clang

$(CLANGBUILD)/CMakeCache.txt: | deps
	CC=$(CLANG_CC) CXX=$(CLANG_CXX) cmake -S . -B $(CLANGBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DHEBDORA_BUILD_BENCH=OFF $(CMAKE_FLAGS)

test-clang: deps $(CLANGBUILD)/CMakeCache.txt
	cmake --build $(CLANGBUILD) -j $(JOBS)
	cd $(CLANGBUILD) && ctest --output-on-failure -j $(JOBS)
# ---- end of Clang ----
