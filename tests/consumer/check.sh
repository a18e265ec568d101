#!/usr/bin/env bash
# Configures tests/consumer, a project that adds this tree with add_subdirectory, and checks that it
# gets both game programs and keeps its own settings: no build type forced on it, no warnings or tests
# of ours in its build. With --build it also builds the two programs (minutes: not in the suite).
#   check.sh <source-root> [--build]
set -euo pipefail
root=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$root/tests/consumer" -B "$work" -G Ninja -DCENDRAK_ROOT="$root" \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; echo "FAIL: the consumer project does not configure"; exit 1; }

fail=0
targets=$(ninja -C "$work" -t targets all)
for wanted in cendrak_gl cendrak_dx12 consumer_tool; do
  grep -q "^$wanted:" <<<"$targets" || { echo "FAIL: no target $wanted in the consumer's build"; fail=1; }
done
if grep -q "^test_" <<<"$targets"; then
  echo "FAIL: the consumer's build holds test programs it did not ask for"; fail=1
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$work/CMakeCache.txt")
[ -z "$build_type" ] || { echo "FAIL: a build type ($build_type) was forced on the consumer"; fail=1; }
tool_command=$(grep '"command".*consumer_tool\.dir' "$work/compile_commands.json")
if grep -q -- "-Wall" <<<"$tool_command"; then
  echo "FAIL: the consumer's own target got the game's warning flags"; fail=1
fi
[ "$fail" = 0 ] || exit 1

if [ "${2:-}" = --build ]; then
  cmake --build "$work" --parallel "$(nproc)" --target cendrak_gl cendrak_dx12
  test -x "$work/cendrak/cendrak_gl" && test -x "$work/cendrak/cendrak_dx12"
fi
echo "the consumer project configures with both programs"
