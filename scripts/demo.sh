#!/usr/bin/env bash
# The main job: installs what is needed, then shows the demo script on a fresh sandbox database
# (no Oracle needed). With a display it builds the desktop program and starts it with the demo
# open in the editor and run once; without one (or with --console) it builds the console runner
# and prints the run. Extra arguments go to tarvex-cli.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# Whether the X display in DISPLAY answers: a local one by its socket, a remote one by xdpyinfo
# when that is installed.
display_reachable() {
  [ -n "${DISPLAY:-}" ] || return 1
  if [[ "$DISPLAY" =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]]; then
    [ -S "/tmp/.X11-unix/X${BASH_REMATCH[2]}" ]
  elif command -v xdpyinfo >/dev/null; then
    xdpyinfo >/dev/null 2>&1
  else
    return 0
  fi
}

console=0
if [ "${1:-}" = "--console" ]; then console=1; shift; fi

bash "$here/scripts/setup-deps.sh"
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
cd "$here/examples"

if [ "$console" -eq 0 ] && [ $# -eq 0 ] && display_reachable; then
  bash "$here/scripts/build.sh" release tarvex >/dev/null
  TARVEX_SANDBOX_DIR="$sandbox" "$here/build/release/src/tarvex" --run demo/demo@SANDBOX:DEMO demo.sql
  exit 0
fi

bash "$here/scripts/build.sh" release tarvex-cli >/dev/null
status=0
TARVEX_SANDBOX_DIR="$sandbox" "$here/build/release/src/tarvex-cli" "$@" demo/demo@SANDBOX:DEMO demo.sql || status=$?
# The demo fails one statement on purpose, to show an error report; 1 is therefore expected.
if [ "$status" -gt 1 ]; then exit "$status"; fi
