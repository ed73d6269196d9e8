# User entry points. Each target installs what is missing first.
JOBS ?= $(shell nproc)
# WERROR=ON makes every compiler warning an error (CI builds that way).
WERROR ?= OFF

.PHONY: deps play build test test-clang bench soak clean

deps:
	@bash scripts/install-deps

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

play: build
	./build/release/app/dinotrek $(ARGS)

test: deps
	cmake --preset asan -DDT_WERROR=$(WERROR) >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The tests built by clang as well (warnings are errors, no sanitizers): a second compiler's
# warnings and its reading of the code.
test-clang: deps
	cmake --preset clang >/dev/null
	cmake --build --preset clang -j $(JOBS)
	ctest --preset clang -j $(JOBS)

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@set -e; for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# A long seeded random play of title, select and the four levels, in the release build (resident
# memory must stay flat) and the ASan build (no sanitizer report). CI runs a short one.
SOAK_FRAMES ?= 20000
SOAK_SEED ?= 1
SOAK_SEGMENT ?= 600
SOAK_BUILDS ?= release asan
soak: deps
	@set -e; for b in $(SOAK_BUILDS); do \
	  cmake --preset $$b >/dev/null; \
	  cmake --build --preset $$b -j $(JOBS) --target dinotrek_soak; \
	  ./build/$$b/tools/soak/dinotrek_soak --frames $(SOAK_FRAMES) --seed $(SOAK_SEED) --segment $(SOAK_SEGMENT); \
	done

clean:
	rm -rf build
