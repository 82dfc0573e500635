#!/usr/bin/env bash
# Formats every C++ file that git tracks with the project's .clang-format (Debian's clang-format).
# With --check it changes nothing and fails when a file would change.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h')

if [ "${1:-}" = "--check" ]; then
    clang-format --dry-run --Werror "${files[@]}"
else
    clang-format -i "${files[@]}"
fi
