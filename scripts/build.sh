#!/usr/bin/env bash
# Configures build/ (Release with debug info) and builds in it what running the tool needs: the
# program and the files it loads from beside itself (target malvoren, whose resources come with
# it). With target names, builds those instead; `all` is everything (tests, benchmarks), which
# scripts/test.sh builds on top of the program's objects without compiling them again.
#   scripts/build.sh [target...]
# Warnings are errors by default with Debian 12's g++ (see MALVOREN_WERROR in CMakeLists.txt);
# MALVOREN_WERROR=ON or OFF in the environment says otherwise, and changes every compile line.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Configured once, and again only for another MALVOREN_WERROR: ninja runs CMake again by itself
# when a CMakeLists.txt changes, and each configuring stamps a new build time into the version,
# which would compile and link the program anew for nothing.
configure=true
if [ -f build/build.ninja ] && [ -f build/CMakeCache.txt ]; then
    configure=false
    if [ -n "${MALVOREN_WERROR:-}" ] &&
        ! grep -qix "MALVOREN_WERROR:BOOL=$MALVOREN_WERROR" build/CMakeCache.txt; then
        configure=true
    fi
fi
if $configure; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${MALVOREN_WERROR:+-DMALVOREN_WERROR="$MALVOREN_WERROR"} "${launcher[@]}" >/dev/null
fi
targets=(malvoren)
(($#)) && targets=("$@")
cmake --build build -j "$(nproc)" --target "${targets[@]}"
