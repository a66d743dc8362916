# Entry points: `make demo` (the tour), `make test` (every test). Both install what is missing.
R_LIB ?= $(CURDIR)/.lib
export R_LIBS := $(R_LIB):$(R_LIBS)

.PHONY: deps install install-doc test test-r test-host test-demo demo check check-ports check-arm64 bench check-asan check-valgrind fuzz tables bit-identity

deps:
	tools/install-deps.sh test

install: deps
	tools/install-pkg.sh $(R_LIB)

# The package built with R CMD build (the vignette knitted) and installed from the tarball.
install-doc: deps
	tools/install-pkg.sh --vignettes $(R_LIB)

test: install test-r test-host test-demo

test-r:
	Rscript tools/run-r-tests.R $(R_LIB)

test-host:
	host/run-tests.sh $(R_LIB)

test-demo:
	tools/test-demo.sh $(R_LIB)

demo: install-doc
	tools/build-host-demo.sh
	Rscript demo/tour.R

check:
	tools/install-deps.sh test check
	tools/check.sh

# The double-double build's tests, and the R-free sources cross-built for aarch64 (run under
# qemu) and for Windows (linked through the .def file).
check-ports:
	tools/install-deps.sh test ports
	tools/check-ports.sh

# Stretch, not in CI: the package and its testthat suite under R for arm64, in a Debian arm64
# root run through qemu-user-static (root, network, slow).
check-arm64:
	tools/install-deps.sh arm64
	tools/check-arm64.sh

bench: install
	tools/install-deps.sh bench
	bench/run.sh $(R_LIB)

check-asan:
	tools/install-deps.sh test fuzz
	tools/check-asan.sh

check-valgrind: install
	tools/install-deps.sh test fuzz
	tools/check-valgrind.sh $(R_LIB)

fuzz:
	tools/install-deps.sh fuzz
	fuzz/run.sh

tables:
	python3 tools/gen_tables.py

# Results of every routine compared to the bit with a baseline run (tools/bit-identity.sh).
bit-identity: install
	tools/bit-identity.sh check $(BASE) $(R_LIB)
