#!/usr/bin/env bash
# Installs what is needed, builds the programs and runs the main program, Velmora3.
#
#   scripts/run.sh               Velmora3 presents this machine's screen to the bundled test
#                                receiver on 127.0.0.1: it is driven as a presenter would drive it
#                                (search, pick the receiver, type the login code, project in JPEG
#                                with the full-screen button, stop, choose a video in the video
#                                panel, which the receiver plays from the program's media server,
#                                stop it, close), then the picture the receiver got and a
#                                screenshot of the main window are saved and where they are is
#                                printed; the logs of the run stay in build-release/run-logs
#   scripts/run.sh A.B.C.D       Velmora3 on this display, for the receiver at that address: the
#                                program searches, you pick the receiver (or type its address)
#                                and type the code it shows into the program's login dialog
#
# Without a DISPLAY a private Xvfb display is started, with something drawn on it.
# SECONDS_TO_PROJECT (default 5) sets how long the screen is projected to the test receiver.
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
# The whole program (its plug-ins, catalogues, help and shipped settings beside it), the restart
# agent, the SDK sample and the tools this script drives it with.
cmake --build build-release -j "$(nproc)"
bin=$root/build-release/bin

# ---- with an address: the program on this display, the presenter at the controls ----
if [ -n "$address" ]; then
  [ -n "${DISPLAY:-}" ] || fail "Velmora3 needs a display to present to $address: set DISPLAY"
  step "Starting Velmora3 on $DISPLAY"
  echo "   It searches the local network: pick the receiver $address in the server list, or type"
  echo "   $address as the Server IP of the login dialog (it opens when the search finds nothing"
  echo "   or the list is cancelled); type the login code the receiver shows into the login"
  echo "   dialog. The projection starts when the receiver is free, else press the full-screen"
  echo "   button. Close the window to end."
  # The program keeps its settings in its working folder: build-release/velmora3-data, kept from
  # run to run; its first start there copies the settings shipped next to the program.
  mkdir -p "$root/build-release/velmora3-data"
  cd "$root/build-release/velmora3-data"
  exec "$bin/Velmora3"
fi

work=$(mktemp -d)
# The logs of the run stay after it, for a look when a step fails.
logs=$root/build-release/run-logs
rm -rf "$logs"
mkdir -p "$logs"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
drive() { "$bin/velmora-drive" "$@"; }
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# ---- the display ----
if [ -n "${DISPLAY:-}" ]; then
  step "Presenting the current display $DISPLAY"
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
  Xvfb ":$number" -screen 0 1280x720x24 -nolisten tcp -noreset >"$logs/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$number"
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    kill -0 "${pids[-1]}" 2>/dev/null || { cat "$logs/xvfb.log" >&2; fail "Xvfb did not start"; }
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not answer on $DISPLAY"
  # Something to see behind the program: a coloured, patterned background.
  xsetroot -solid '#2f6690' 2>/dev/null || true
  xsetroot -mod 16 16 -fg '#3a7ca5' -bg '#16425b' 2>/dev/null || true
fi

# ---- the bundled test receiver, where Velmora3 looks for receivers ----
# The program searches discovery port 1047 and connects to control port 3268: one test receiver
# per machine can take them, so runs (and the journey test) on this machine take turns.
exec 9>"${TMPDIR:-/tmp}/velmora-receiver-ports.lock"
flock 9
picture=$root/build-release/received-screen.png
window_shot=$root/build-release/main-window.png
rm -f "$picture" "$window_shot"
code=$(printf '%04d' $((RANDOM % 9000 + 1000)))
# The video the presenter chooses: two seconds of a test picture with a tone.
video=$work/clip.mp4
ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=10 \
  -f lavfi -i sine=frequency=440:sample_rate=44100 -t 2 -c:v libx264 -c:a aac "$video" ||
  fail "ffmpeg could not make the test video"
# The receiver's screen as large as the projected one, so the picture arrives pixel for pixel.
screen=$(xdpyinfo 2>/dev/null | sed -n 's/^ *dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p' | head -1)
screen=${screen:-1920x1080}
step "Starting the test receiver on 127.0.0.1 (screen $screen, login code $code)"
# It takes LZO and JPEG pictures, allows split positions and plays media (it fetches what the
# program serves, as a player would).
"$bin/velmora-test-receiver" --bind 127.0.0.1 --control-port 3268 --discovery-port 1047 \
  --login-code "$code" --screen "$screen" --png "$picture" --codings 2,4 --split-positions \
  --media-play >"$logs/receiver.log" 2>&1 &
receiver=$!
pids+=($receiver)
listening() { grep -q "listening on" "$logs/receiver.log" || ! kill -0 "$receiver" 2>/dev/null; }
wait_for 100 listening
grep "listening on" "$logs/receiver.log" ||
  { cat "$logs/receiver.log" >&2; fail "the test receiver did not start (ports 3268/1047 taken?)"; }
# What the receiver heard: image blocks (JPEG is coding 4), the videos it played, and the sender's
# requests by code (0x86 and 0x8C start the picture, 0x88 stops it, 0xA2 stops a video).
blocks() { grep -c "image block" "$logs/receiver.log" || true; }
jpeg_blocks() { grep -c "image block .* coding 4 *$" "$logs/receiver.log" || true; }
played() { grep -c "media played" "$logs/receiver.log" || true; }
requests() { grep -cE "frame 0x($1)," "$logs/receiver.log" || true; }
starts() { requests '86|8C'; }
stops() { requests 88; }
# more COUNTER N: the counter has gone past N.
more() { [ "$("$1")" -gt "$2" ]; }

# ---- Velmora3, driven as a presenter would ----
# Its settings and single-instance lock stay in a folder of this run, its working folder (where
# it keeps jxs.ini and profile.ini).
mkdir -p "$work/home/run" && chmod 700 "$work/home/run"
export XDG_RUNTIME_DIR=$work/home/run XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
# The settings it starts with: the shipped ones, with the projection quality Normal (JPEG) and
# both of its logs switched on, into the logs of the run.
sed -e 's/^ProjectQualityOption=.*/ProjectQualityOption=1/' "$bin/jxs.ini" >"$work/home/jxs.ini"
printf 'LogFile=%s\nLogLevel=DEBUG\nLogFile2=%s\n' "$logs/sdk.log" "$logs/client.log" \
  >>"$work/home/jxs.ini"
see_logs="see $logs (velmora3.log, sdk.log, client.log, receiver.log)"
step "Starting Velmora3"
(cd "$work/home" && exec "$bin/Velmora3") >"$logs/velmora3.log" 2>&1 &
program=$!
pids+=($program)
drive wait Velmora3 30 >/dev/null || fail "the main window did not appear ($see_logs)"

step "The start-up search finds the test receiver: picking it, typing the login code"
# The Wi-Fi step before the search is passed (its warning confirmed, its list skipped).
drive login "$code" || fail "the login through the program's dialogs did not go through ($see_logs)"

# A receiver that is free gets the picture as soon as the login is through; the presenter stops
# it and starts it again with the full-screen button.
if wait_for 50 more blocks 0; then
  step "Logged in and projecting; stopping with the stop button"
  stopped=$(stops)
  drive click Velmora3 10040
  wait_for 50 more stops "$stopped" ||
    fail "the stop button sent the receiver no stop ($see_logs)"
fi

step "Projecting in JPEG with the full-screen button for $seconds s"
started=$(starts)
before=$(jpeg_blocks)
drive click Velmora3 10034
wait_for 50 more starts "$started" ||
  fail "the full-screen button asked the receiver for no picture ($see_logs)"
wait_for 100 more jpeg_blocks "$before" ||
  fail "the full-screen button started no JPEG picture: the receiver got no JPEG block ($see_logs)"
sleep "$seconds"
drive shot "$window_shot" Velmora3 || fail "no screenshot of the main window could be taken"

step "Stopping the projection"
stopped=$(stops)
drive click Velmora3 10040
wait_for 50 more stops "$stopped" ||
  fail "the stop button sent the receiver no stop ($see_logs)"

step "Choosing a video in the video panel: the receiver plays it from the program's media server"
drive click Velmora3 10030
# The program takes no click while it is busy: a slow machine clicks Open again.
for _ in 1 2 3 4; do
  drive click Velmora3 10044
  drive wait Open 5 >/dev/null 2>&1 && break
done
drive wait Open 1 >/dev/null || fail "the Open button showed no file chooser ($see_logs)"
drive type "$video" && drive key Return || fail "the video could not be typed into the file chooser"
drive gone Open 10 || fail "the file chooser did not take the video ($see_logs)"
wait_for 200 more played 0 || fail "the receiver was given no video to play ($see_logs)"
size=$(stat -c %s "$video")
grep "media played" "$logs/receiver.log" | grep -q "status 200, $size bytes; range status 206" ||
  fail "the receiver did not get the whole video from the program's media server ($see_logs)"
# The program waits for the receiver's answer to the play (it comes once the video is fetched):
# a stop clicked before that is not taken, so it is clicked again.
video_stops() { requests A2; }
stopped=$(video_stops)
for _ in 1 2 3 4 5; do
  drive click Velmora3 10045
  wait_for 20 more video_stops "$stopped" && break
done
more video_stops "$stopped" || fail "the video's stop button sent the receiver no stop ($see_logs)"

step "Closing Velmora3 and the test receiver"
drive close Velmora3 || fail "the main window could not be asked to close"
ended() { ! kill -0 "$program" 2>/dev/null; }
wait_for 150 ended ||
  fail "Velmora3 did not end after its window was closed ($see_logs)"
kill -INT "$receiver"
wait "$receiver" || true
[ -s "$picture" ] || fail "the test receiver saved no picture ($see_logs)"
step "The picture the test receiver received is saved in $picture"
step "A screenshot of Velmora3's main window is saved in $window_shot"
step "The logs of the run are in $logs"
exit 0
