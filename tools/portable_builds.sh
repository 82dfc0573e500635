#!/usr/bin/env bash
# Builds the DSP libraries and their tests (VELTO_DSP_ONLY: JUCE without its GUI modules) with
# clang, and for 64-bit ARM with Debian's cross compiler, and runs the tests: the clang build
# here, the ARM build under qemu-user. Build trees: build-clang and build-aarch64.
#
#   bash tools/portable_builds.sh [clang] [aarch64]    (both without arguments)
#
# JOBS sets the parallel jobs of the builds and the tests (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${JOBS:-$(nproc)}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(clang aarch64)
fi

for target in "${targets[@]}"; do
    skip=()
    case "$target" in
        clang) options=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
        aarch64)
            options=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
            # Debian 12's qemu-user never returns from starting a thread of an ARM program
            # (a bare std::thread hangs the same), so the one test with a second thread is left out.
            skip=(-E "HistoryFifo.ReaderOnAnotherThreadSeesWholeFramesInOrder")
            ;;
        *)
            echo "unknown build: $target (clang or aarch64)" >&2
            exit 2
            ;;
    esac

    echo "== $target"
    cmake -S . -B "build-$target" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_DSP_ONLY=ON "${options[@]}" > /dev/null
    cmake --build "build-$target" -j "$jobs"
    ctest --test-dir "build-$target" --output-on-failure -j "$jobs" --timeout 900 "${skip[@]}"
done
