#!/usr/bin/env bash
# Installs what is needed, builds the programs and does the main job: projects the screen of this
# machine to a receiver with the SDK sample.
#
#   scripts/run.sh               project to the bundled test receiver on 127.0.0.1 and save the
#                                picture it received as a PNG file
#   scripts/run.sh A.B.C.D       project to the receiver at that address (login code from
#                                VELMORA_LOGIN_CODE, or asked for)
#
# Without a DISPLAY a private Xvfb display is started, with something drawn on it.
# SECONDS_TO_PROJECT (default 5) sets how long the screen is projected.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

step() { echo "== $*"; }
fail() {
  echo "run.sh: $*" >&2
  exit 1
}

address=${1:-}
if [ -n "$address" ] && ! [[ "$address" =~ ^[0-9]{1,3}(\.[0-9]{1,3}){3}$ ]]; then
  fail "\"$address\" is not an IPv4 address (usage: scripts/run.sh [A.B.C.D])"
fi
seconds=${SECONDS_TO_PROJECT:-5}
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 1 ] || fail "SECONDS_TO_PROJECT must be a number from 1 up"

step "Installing the packages the build needs"
bash scripts/setup.sh

step "Building (release) in build-release/"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target velmora-sdk-sample velmora-test-receiver
bin=$root/build-release/bin
# The example window is only decoration for a private display: the job goes on without it.
have_example=0
if cmake --build build-release -j "$(nproc)" --target ui-example >/dev/null 2>&1; then
  have_example=1
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# ---- the display ----
if [ -n "${DISPLAY:-}" ]; then
  step "Projecting the current display $DISPLAY"
else
  number=""
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      number=$n
      break
    fi
  done
  [ -n "$number" ] || fail "no free X display number between :90 and :140"
  step "No DISPLAY: starting a private Xvfb display :$number (1280x720)"
  # -noreset: the background drawn below stays when its short-lived client goes.
  Xvfb ":$number" -screen 0 1280x720x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$number"
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    kill -0 "${pids[-1]}" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not answer on $DISPLAY"
  # Something to see: a coloured, patterned background and an example window.
  xsetroot -solid '#2f6690' 2>/dev/null || true
  xsetroot -mod 16 16 -fg '#3a7ca5' -bg '#16425b' 2>/dev/null || true
  if [ "$have_example" = 1 ]; then
    "$bin/ui-example" --title "Velmora3 on a private display" >"$work/example.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do
      grep -q ready "$work/example.log" && break
      sleep 0.1
    done
  fi
fi

# ---- a real receiver ----
if [ -n "$address" ]; then
  if [ -z "${VELMORA_LOGIN_CODE:-}" ] && [ -t 0 ]; then
    read -r -s -p "Login code shown by the receiver (empty if none): " VELMORA_LOGIN_CODE
    echo
  fi
  export VELMORA_LOGIN_CODE=${VELMORA_LOGIN_CODE:-}
  step "Projecting to the receiver at $address for $seconds s"
  "$bin/velmora-sdk-sample" project --address "$address" --seconds "$seconds"
  step "Done"
  exit 0
fi

# ---- the bundled test receiver ----
picture=$root/build-release/received-screen.png
rm -f "$picture"
code=$(printf '%04d' $((RANDOM % 10000)))
# The receiver's screen as large as the projected one, so the picture arrives pixel for pixel.
screen=$(xdpyinfo 2>/dev/null | sed -n 's/^ *dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p' | head -1)
screen=${screen:-1920x1080}
step "Starting the test receiver on 127.0.0.1 (screen $screen)"
"$bin/velmora-test-receiver" --bind 127.0.0.1 --login-code "$code" --screen "$screen" --quiet \
  --png "$picture" >"$work/receiver.log" 2>&1 &
receiver=$!
pids+=($receiver)
for _ in $(seq 100); do
  grep -q "listening on" "$work/receiver.log" && break
  kill -0 "$receiver" 2>/dev/null || break
  sleep 0.1
done
grep "listening on" "$work/receiver.log" || { cat "$work/receiver.log" >&2; fail "the test receiver did not start"; }
control_port=$(sed -n 's/.*control port \([0-9]*\).*/\1/p' "$work/receiver.log")
discovery_port=$(sed -n 's/.*discovery port \([0-9]*\).*/\1/p' "$work/receiver.log")

step "Searching for receivers on this machine"
"$bin/velmora-sdk-sample" list --loopback --discovery-ports "$discovery_port-$discovery_port" \
  --timeout 2

step "Projecting the screen of $DISPLAY to the test receiver for $seconds s"
if ! VELMORA_LOGIN_CODE=$code "$bin/velmora-sdk-sample" project --address 127.0.0.1 \
  --control-port "$control_port" --seconds "$seconds"; then
  echo "-- test receiver output:" >&2
  cat "$work/receiver.log" >&2
  fail "the projection failed"
fi

step "Stopping the test receiver"
kill -INT "$receiver"
wait "$receiver" || true
pids=("${pids[@]:0:${#pids[@]}-1}")
grep -v "listening on" "$work/receiver.log" || true
[ -s "$picture" ] || fail "the test receiver saved no picture"
step "The picture the test receiver received is saved in $picture"
