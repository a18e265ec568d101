#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the layout and the desktop entry, then starts the
# game through the launcher from an unrelated folder and checks it finds its data and keeps running.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
elsewhere=$(mktemp -d)
trap 'rm -rf "$prefix" "$elsewhere"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/cendrak bin/cendrak_gl share/cendrak/data/Cendrak/quad.mesh share/cendrak/data/Cendrak/grass.png \
         share/applications/cendrak.desktop share/icons/hicolor/128x128/apps/cendrak.png \
         share/locale/en/LC_MESSAGES/cendrak.mo; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/cendrak.desktop"

# The launcher must run the game from its data folder whatever the caller's working directory.
launch() {
  "$prefix/bin/cendrak" "$@" >"$elsewhere/out.txt" 2>&1 &
  local game=$!
  sleep 3
  if ! kill -0 "$game" 2>/dev/null; then
    echo "cendrak $*: the game ended early:"; cat "$elsewhere/out.txt"; exit 1
  fi
  kill "$game"; wait "$game" 2>/dev/null || true
  if grep -qE "Could not load|Unable to create|Could not initialize|cannot open" "$elsewhere/out.txt"; then
    echo "cendrak $*: the game reported missing files:"; cat "$elsewhere/out.txt"; exit 1
  fi
}
cd "$elsewhere"
launch
if [ -x "$prefix/bin/cendrak_dx12" ]; then
  launch --dx12
elif "$prefix/bin/cendrak" --dx12 >/dev/null 2>&1; then
  echo "--dx12 without the program must fail"; exit 1
fi
[ -z "$(ls -A "$prefix/share/cendrak/data/Cendrak" | grep -vE '\.(png|bmp|cur|mesh|vert|frag|hlsl|ogg|wav|ttf)$' || true)" ] \
  || { echo "unexpected files in the data folder"; exit 1; }
echo "install and launch: ok"
