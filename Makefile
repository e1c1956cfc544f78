# Entry points: `make run` plays the game, `make test` runs the tests.
# Both install what is missing, configure and build first.
BUILD     ?= build
FUZZBUILD ?= build-fuzz
JOBS      ?= $(shell nproc)
ARGS      ?=
FUZZ_SECONDS ?= 15

CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifeq ($(CI),true)
CMAKE_FLAGS += -DBRICKGUARD_WERROR=ON
endif

.PHONY: all setup configure build run test bench fuzz fuzz-run clean

all: build

setup:
	@bash tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/brickguard $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

fuzz: setup
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRICKGUARD_FUZZ=ON > /dev/null
	@cmake --build $(FUZZBUILD) -j $(JOBS)

# A short run of every fuzz target on its seed corpus (fuzz/corpus/<target>/).
fuzz-run: fuzz
	@set -e; for f in $(FUZZBUILD)/fuzzers/*; do \
	  [ -x "$$f" ] || continue; name=$$(basename $$f); \
	  mkdir -p $(FUZZBUILD)/corpus/$$name; \
	  seeds=""; [ -d fuzz/corpus/$$name ] && seeds=fuzz/corpus/$$name; \
	  echo "fuzz: $$name for $(FUZZ_SECONDS)s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=0 \
	      $(FUZZBUILD)/corpus/$$name $$seeds 2> $(FUZZBUILD)/$$name.log \
	    || { tail -50 $(FUZZBUILD)/$$name.log; exit 1; }; \
	done

clean:
	rm -rf $(BUILD) $(FUZZBUILD)
