# Entry points: `make run` plays the game, `make test` runs the tests.
# Both install what is missing, configure and build first.
BUILD     ?= build
FUZZBUILD ?= build-fuzz
SANBUILD  ?= build-sanitize
JOBS      ?= $(shell nproc)
ARGS      ?=
FUZZ_SECONDS ?= 15

# Set on every configure, so that one CI run leaves no -Werror in a cache.
ifeq ($(CI),true)
WERROR ?= ON
else
WERROR ?= OFF
endif

CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRICKGUARD_WERROR=$(WERROR)

# The sanitizer run checks stack use after return and leaks too (the programs
# keep Mesa's libraries loaded, see the README). clang 14's guess at the size
# of a dynamic TLS block that glibc 2.36 took from malloc is sometimes garbage
# and the leak check then crashes scanning it: intercept_tls_get_addr=0 leaves
# those blocks to the heap scan, which reaches them through the thread's DTV.
# Without a session bus, libdbus (through SDL's X11 video) would try an X11
# autolaunch whose failure leaks a read buffer: a bus address that cannot
# connect skips that attempt.
SAN_ENV := ASAN_OPTIONS=detect_stack_use_after_return=1:detect_leaks=1:check_initialization_order=1:strict_string_checks=1:intercept_tls_get_addr=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  DBUS_SESSION_BUS_ADDRESS=$${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent}

.PHONY: all setup configure build run test bench sanitize fuzz fuzz-run clean

all: build

setup:
	@bash tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what the game needs: the program and its bundle.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target brickguard bundle
	./$(BUILD)/brickguard $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every benchmark runs; the target fails when one of them does.
bench: build
	@failed=""; for b in $(BUILD)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; \
	  "$$b" || failed="$$failed $$(basename $$b)"; \
	done; \
	if [ -n "$$failed" ]; then echo "bench: failed:$$failed"; exit 1; fi

# The tests built with clang, AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: setup
	@CC=clang CXX=clang++ cmake -S . -B $(SANBUILD) $(CMAKE_FLAGS) \
	  -DBRICKGUARD_SANITIZE=ON -DBRICKGUARD_BENCH=OFF > /dev/null
	@$(SAN_ENV) cmake --build $(SANBUILD) -j $(JOBS)
	$(SAN_ENV) ctest --test-dir $(SANBUILD) --output-on-failure -j $(JOBS)

fuzz: setup
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) $(CMAKE_FLAGS) -DBRICKGUARD_FUZZ=ON > /dev/null
	@cmake --build $(FUZZBUILD) -j $(JOBS)

# A short run of every fuzz target on its seed corpus (fuzz/corpus/<target>/),
# JOBS of them at once; one input running longer than 10 s counts as a hang.
fuzz-run: fuzz
	@bash fuzz/run.sh $(FUZZBUILD) $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf $(BUILD) $(FUZZBUILD) $(SANBUILD)
