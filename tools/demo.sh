#!/usr/bin/env bash
# Set-up and main job: builds everything, installs the VST3 bundle into ~/.vst3 and renders
# the built-in demo signal through it with the offline host.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

bundle="build/tamrick/NubrayLimiter_artefacts/Release/VST3/Nubray Limiter.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Nubray Limiter.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "installed: $HOME/.vst3/Nubray Limiter.vst3"

build/tools/offline_host/nubray-host --plugin "$HOME/.vst3/Nubray Limiter.vst3" info
build/tools/offline_host/nubray-host --plugin "$HOME/.vst3/Nubray Limiter.vst3" render build/demo-out.wav "$@"
