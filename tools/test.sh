#!/usr/bin/env bash
# Runs every test of the build tree (each test process gets its own temporary HOME).
set -euo pipefail
cd "$(dirname "$0")/.."

ctest --test-dir build --output-on-failure -j "$(nproc)"
