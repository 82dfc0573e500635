#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmark's reference limiter
# (x42-dpl, from x42-plugins) and the clang and 64-bit ARM builds of the DSP code
# (tools/portable_builds.sh) need and the pinned font packages (npm), then configures and builds
# everything into ./build (Release).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source
    libasound2-dev libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev
    libgtest-dev clang-format
    xvfb xauth fonts-dejavu-core
    x42-plugins
    clang g++-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user zlib1g-dev:arm64
)

# npm installs the embedded fonts; a machine may already have Node.js with npm from elsewhere.
if ! command -v npm > /dev/null; then
    packages+=(nodejs npm)
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# Debian's JUCE links the system's zlib, so the ARM build needs ARM's (the package above).
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    $sudo apt-get update
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The exact font packages of the lock file (integrity-checked by npm), without running any
# package scripts; the build then checks each font file's SHA-256.
(cd velto/assets && npm ci --ignore-scripts --no-audit --no-fund)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
