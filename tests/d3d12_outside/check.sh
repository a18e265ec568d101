#!/usr/bin/env bash
# Configures and builds tests/d3d12_outside, a project of its own that adds only the Direct3D 12
# layer's folder and links its one target, in a temporary folder, then runs its program: the layer's
# include folders and link dependencies reach an outside project through that target alone. The
# program draws offscreen and needs no X server. Its source sits in src/, where the suite's search
# for test programs (one per folder of tests/) does not look.
#   check.sh <source-root>
set -euo pipefail
root=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$root/tests/d3d12_outside" -B "$work" -G Ninja -DCENDRAK_ROOT="$root" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; echo "FAIL: the outside project does not configure"; exit 1; }
jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4
cmake --build "$work" --parallel "$jobs" >"$work/build.log" 2>&1 ||
  { tail -n 60 "$work/build.log"; echo "FAIL: the outside project does not build"; exit 1; }
"$work/hello_triangle" || { echo "FAIL: the outside program's triangle is wrong (its messages precede)"; exit 1; }
echo "the outside project builds against the layer alone and draws"
