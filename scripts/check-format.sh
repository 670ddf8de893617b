#!/usr/bin/env bash
# Checks the C++ files against .clang-format and prints the files that differ, with what
# clang-format would change; fails when there is one. Fix with `clang-format -i FILE`.
#   scripts/check-format.sh            every C++ file git knows of
#   scripts/check-format.sh REVISION   only the files changed since REVISION (and not deleted)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ $# -gt 0 ]; then
    mapfile -t files < <(git diff --name-only --diff-filter=d "$1" -- '*.cpp' '*.h')
else
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
[ ${#files[@]} -eq 0 ] && exit 0

# One clang-format a file, in parallel; each prints the name of a file that differs in one
# short write, so names never interleave.
mapfile -t differ < <(printf '%s\0' "${files[@]}" |
    xargs -0 -P "$(nproc)" -I{} sh -c 'clang-format --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' _ {} |
    sort)
if [ ${#differ[@]} -gt 0 ]; then
    for f in "${differ[@]}"; do
        echo "== $f is not formatted as .clang-format says:"
        diff -u "$f" <(clang-format "$f") | sed -n '3,40p' || true
    done
    echo "${#differ[@]} file(s) differ from .clang-format" >&2
    exit 1
fi
