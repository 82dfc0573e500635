#!/usr/bin/env bash
# Runs every test of the build tree (each test process gets its own temporary HOME). Without a
# display the tests run on a virtual one (xvfb-run), so the GUI tests that need one run too.
set -euo pipefail
cd "$(dirname "$0")/.."

run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    # Large enough for the editor at twice its design size. Without -noreset the server resets
    # whenever its last client leaves; a test process connecting during a reset can lose its
    # connection, and Xlib then ends the process without a word.
    run=(xvfb-run -a -s "-screen 0 2560x1600x24 -noreset")
fi

"${run[@]}" ctest --test-dir build --output-on-failure -j "$(nproc)"
