#!/usr/bin/env bash
# Configures and builds one flavour of the project: release (default), asan or tsan
# (ThreadSanitizer; build only the targets it is for, e.g. test_engine test_cli tarvex-cli).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
case "$flavour" in
  release) args=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) args=(-DCMAKE_BUILD_TYPE=Debug -DTVX_SANITIZE=ON -DTVX_BUILD_BENCH=OFF) ;;
  tsan) args=(-DCMAKE_BUILD_TYPE=Debug -DTVX_TSAN=ON -DTVX_BUILD_BENCH=OFF) ;;
  *) echo "usage: $0 [release|asan|tsan] [targets...]" >&2; exit 2 ;;
esac
shift || true
build="$here/build/$flavour"
cmake -S "$here" -B "$build" -G Ninja "${args[@]}" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" --target "$@"
else
  cmake --build "$build"
fi
