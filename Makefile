# Mirzel: set-up, build, tests and the example run.
BUILD_DIR      ?= build
ASAN_BUILD_DIR ?= build-asan
JOBS           ?= $(shell nproc)
CMAKE_FLAGS    ?=
# The builds the test runs repeat (compiled programs, counted builds), kept
# once for both build directories: see tests/tools/build_cache.py.
BUILD_CACHE    ?= build-cache

.PHONY: all deps configure build asan test unit-test asan-test long-test run bench corpus-methods clean

all: build

deps:
	@./scripts/install-deps.sh

# The CMAKE_FLAGS of a build directory's last configure. When they change,
# the directory is configured afresh, from an empty cache: a flag left out
# is then left out of the build as well.
# A directory's own flags (the sanitizer build's compilers) count as well.
CONFIGURE_FLAGS = $(CMAKE_FLAGS)
%/cmake-flags: FORCE
	@mkdir -p $*
	@printf '%s\n' '$(CONFIGURE_FLAGS)' | cmp -s - $@ || \
	  { rm -f $*/CMakeCache.txt; printf '%s\n' '$(CONFIGURE_FLAGS)' > $@; }
FORCE:

$(BUILD_DIR)/build.ninja: $(BUILD_DIR)/cmake-flags
	cmake -S . -B $(BUILD_DIR) -G Ninja -DMIRZEL_BUILD_CACHE=$(abspath $(BUILD_CACHE)) $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Every test again, mirzel itself included, under AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on), compiled by clang: GCC's
# AddressSanitizer pads and registers each of its UBSan source-location
# records as a program global, some 260,000 of them in mirzel, and
# registering them and scanning them for leaks took most of a short run;
# clang leaves its own UBSan data alone.
ASAN_CC  ?= clang-14
ASAN_CXX ?= clang++-14
ASAN_CMAKE_FLAGS = -DCMAKE_C_COMPILER=$(ASAN_CC) -DCMAKE_CXX_COMPILER=$(ASAN_CXX) $(CMAKE_FLAGS)
$(ASAN_BUILD_DIR)/cmake-flags: CONFIGURE_FLAGS = $(ASAN_CMAKE_FLAGS)
$(ASAN_BUILD_DIR)/build.ninja: $(ASAN_BUILD_DIR)/cmake-flags
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DMIRZEL_SANITIZE=ON -DMIRZEL_BUILD_CACHE=$(abspath $(BUILD_CACHE)) $(ASAN_CMAKE_FLAGS)

asan: deps $(ASAN_BUILD_DIR)/build.ninja
	$(ASAN_NICE) cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)

# The tests' programs put large allocations on transparent huge pages where
# the machine allows it: every run of mirzel fills some megabytes of the
# solver's tables, and where page faults are dear that took half of a short
# run. A setting of the caller's own is kept.
TEST_ENV = $(if $(GLIBC_TUNABLES),,GLIBC_TUNABLES=glibc.malloc.hugetlb=1)

# Every CTest entry of the release build: the unit tests, the end-to-end,
# robustness and soundness runs and the include check.
unit-test: build
	cd $(BUILD_DIR) && $(TEST_ENV) ctest --output-on-failure -j $(JOBS)

asan-test: asan
	cd $(ASAN_BUILD_DIR) && $(TEST_ENV) ctest --output-on-failure -j $(JOBS)

# The sanitizer build compiles beside the release build and its tests, at
# the lowest priority, so that it takes the cores they leave idle (the links
# at the end of the build, the entries waiting on their own processes)
# without slowing them much: the tests themselves never run beside each
# other, as some hang on a wall-clock limit. Its output comes after the
# release tests', whole.
ASAN_BEHIND_LOG = $(ASAN_BUILD_DIR)/behind.log
test: deps
	@mkdir -p $(ASAN_BUILD_DIR)
	@$(MAKE) --no-print-directory asan ASAN_NICE="nice -n 19" > $(ASAN_BEHIND_LOG) 2>&1 & behind=$$!; \
	  $(MAKE) --no-print-directory unit-test; tested=$$?; \
	  wait $$behind; built=$$?; \
	  echo "== the sanitizer build, made beside the release tests:"; cat $(ASAN_BEHIND_LOG); \
	  [ $$tested -eq 0 ] && [ $$built -eq 0 ]
	$(MAKE) --no-print-directory asan-test

# The end-to-end tests with the long corpus runs that "make test" leaves out
# (the corpus under the other bound methods and modes among them), through
# the build's own entry for them, which knows where lit is; lit takes every
# core there, not the share the entry has in "make test".
long-test: build
	cd $(BUILD_DIR) && MIRZEL_LONG_TESTS=1 LIT_OPTS="-j $(JOBS)" ctest --verbose -R '^e2e$$'

run: build
	@./scripts/run-examples.sh $(BUILD_DIR)

# Bounds and times of the analyser over the benchmark corpus beside the
# repository, beside the best known bounds; BENCH_METHOD=dataflow or
# BENCH_METHOD=update-chain adds that bound method's figures. Then the
# processor time of every real C module beside the repository and of the
# byte reader fixture (REAL_CODE_TIME_LIMIT processor seconds per run at
# most, default 60), and the scaling table.
bench: build
	@BENCH_METHOD=$(BENCH_METHOD) ./bench/corpus-bounds.sh $(BUILD_DIR)

# The corpus under the data-flow and the update-chain bound methods: every
# program without a crash within the time limit. Not part of test: it takes
# too long for CI.
CORPUS_DIR ?= ../shared/corpus
CORPUS_COMPILE = clang-14 -O0 -g -fno-discard-value-names -Xclang -disable-O0-optnone -emit-llvm -c
# Each method in its usual mode, as tests/tools/bound-methods.txt says.
corpus-methods: build
	for method in dataflow update-chain; do \
	  python3 tests/e2e/Inputs/run_corpus.py \
	    --arguments "$$(python3 tests/tools/bound_methods.py $$method)" \
	    $(BUILD_DIR)/tests/tools/mirzel-test $(CORPUS_DIR)/complexity-c \
	    $(BUILD_DIR)/corpus-$$method -- $(CORPUS_COMPILE) || exit 1; \
	done

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(BUILD_CACHE)
