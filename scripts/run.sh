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

# Until the sender can project: start the test receiver on the loopback address for a few
# seconds and let the sender's control client find it and log in.
echo "== Starting the test receiver on 127.0.0.1"
log=$(mktemp)
trap 'kill "$receiver" 2>/dev/null || true; rm -f "$log"' EXIT
"$bin/velmora-test-receiver" --bind 127.0.0.1 --login-code 4321 --seconds 5 >"$log" 2>&1 &
receiver=$!
for _ in $(seq 50); do
  grep -q "listening on" "$log" && break
  sleep 0.1
done
grep "listening on" "$log" || { cat "$log"; exit 1; }
port=$(sed -n 's/.*discovery port \([0-9]*\).*/\1/p' "$log")

echo "== The sender's control client finds the receiver and logs in"
"$bin/velmora-sender-probe" --discovery-port "$port" --login-code 4321

wait "$receiver" || true
echo "== What the receiver saw"
cat "$log"
