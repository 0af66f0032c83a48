#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: once as built for use (g++), once
# under AddressSanitizer and UndefinedBehaviorSanitizer (clang), where each fuzz target also
# runs for a few seconds (CTest label fuzz-smoke).
set -euo pipefail
cd "$(dirname "$0")/.."
# Both trees are built warning-free; here a warning fails the run. With Debian 12's g++ that is
# build/'s default already, so the program's objects that scripts/build.sh compiled for the
# README's first command keep their compile lines and are not compiled again; with another
# compiler the tree is compiled once more with -Werror.
export MALVOREN_WERROR=ON
scripts/install-deps.sh
scripts/check-format.sh
scripts/build.sh all
ctest --test-dir build --output-on-failure -j "$(nproc)"
scripts/build-asan.sh
# The X server's client libraries leak at exit, which LeakSanitizer reports: the windows shown
# for real (gui-smoke) run in the g++ tree only. The sanitizer tree does not build them; the
# label filter keeps an older tree configured with them out as well.
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -LE gui-smoke
