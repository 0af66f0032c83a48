#!/usr/bin/env bash
# Fails when a C++ file under src, tests, bench or fuzz is not as clang-format 14 writes it
# (the repository's .clang-format); lists the files that differ. Fix with clang-format-14 -i.
set -euo pipefail
cd "$(dirname "$0")/.."
# Another version formats some lines otherwise, so only clang-format 14 is taken.
format=$(command -v clang-format-14 || true)
if [ -z "$format" ] && command -v clang-format >/dev/null 2>&1 &&
    clang-format --version | grep -q 'version 14\.'; then
    format=$(command -v clang-format)
fi
absent=()
[ -n "$format" ] || absent+=("clang-format-14 (package clang-format-14)")
command -v git >/dev/null 2>&1 || absent+=("git (package git)")
if ((${#absent[@]})); then
    list=$(printf '%s, ' "${absent[@]}")
    echo "check-format.sh: cannot check the format: missing ${list%, }; scripts/install-deps.sh installs them." >&2
    exit 1
fi
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
bad=()
for f in "${files[@]}"; do
    "$format" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if ((${#bad[@]})); then
    printf 'not formatted: %s\n' "${bad[@]}" >&2
    exit 1
fi
