#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what the root .clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 -r clang-format --dry-run --Werror
echo "format: clean"
