#!/usr/bin/env bash
# Installs what is needed, builds the release programs and runs the program's main job.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)"

bin=build-release/bin
if [ -x "$bin/velmora-demo" ]; then
  exec bash scripts/demo.sh "$@"
fi
echo "Built: $(ls "$bin" 2>/dev/null | tr '\n' ' ')"
echo "Projection to the test receiver is not available in this build yet."
