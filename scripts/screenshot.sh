#!/usr/bin/env bash
# Shows a window for real under a private X server and saves a picture of it.
#   scripts/screenshot.sh OUT.png -- COMMAND [ARGUMENT...]
# Installs Xvfb, xdotool and ImageMagick when missing, starts Xvfb on a free display, runs the
# command with Qt's X11 platform and a temporary HOME, saves the command's first window once it
# is shown, then stops everything it started.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

if [ $# -lt 3 ] || [ "$2" != "--" ]; then
    echo "usage: scripts/screenshot.sh OUT.png -- COMMAND [ARGUMENT...]" >&2
    exit 2
fi
out="$(realpath -m "$1")"
shift 2
tollaven_install_missing xvfb xdotool imagemagick

display=""
for number in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then
        display=":$number"
        break
    fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }

home="$(mktemp -d)"
mkdir -m 0700 "$home/runtime"
xvfb_pid=""
command_pid=""
# Ends what was started whatever way the script ends; a process already gone is no error.
cleanup() {
    local status=$?
    local pid
    for pid in "$command_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$home"
    exit "$status"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done

env DISPLAY="$display" QT_QPA_PLATFORM=xcb HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" \
    "$@" &
command_pid=$!

window=""
for _ in $(seq 200); do
    window=$(DISPLAY="$display" xdotool search --onlyvisible --pid "$command_pid" 2>/dev/null |
             head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$command_pid" 2>/dev/null || { echo "the command ended without a window" >&2; exit 1; }
    sleep 0.1
done
[ -n "$window" ] || { echo "no window appeared" >&2; exit 1; }
# Let the first paint finish.
sleep 1
DISPLAY="$display" import -window "$window" "$out"
echo "saved $out"
