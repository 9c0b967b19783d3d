#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test;
# then runs the engine's and the runner's tests again under ThreadSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup-deps.sh"
bash "$here/scripts/build.sh" asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
(cd "$here/build/asan" && ctest --output-on-failure -j2 --timeout 600)

# The engine runs scripts on its own thread: its tests and the runner's run under TSan too.
bash "$here/scripts/build.sh" tsan test_engine test_cli tarvex-cli
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
"$here/build/tsan/tests/test_engine" --gtest_brief=1
"$here/build/tsan/tests/test_cli" --gtest_brief=1
