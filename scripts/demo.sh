#!/usr/bin/env bash
# The main job: installs what is needed, builds the console runner and runs the demo script
# on a fresh sandbox database (no Oracle needed). Extra arguments go to tarvex-cli.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup-deps.sh"
bash "$here/scripts/build.sh" release tarvex-cli >/dev/null
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
cd "$here/examples"
status=0
TARVEX_SANDBOX_DIR="$sandbox" "$here/build/release/src/tarvex-cli" "$@" demo/demo@SANDBOX:DEMO demo.sql || status=$?
# The demo fails one statement on purpose, to show an error report; 1 is therefore expected.
if [ "$status" -gt 1 ]; then exit "$status"; fi
