#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the layout, the desktop entry, the AppStream
# metadata and the version, then starts the game through the launcher, and each program by itself,
# from an unrelated folder and checks it finds its data and draws frame after frame. The prefix is
# given only at install time, so the programs find the data from where they lie.
# Usage: installAndLaunch.sh <build folder> <version>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
elsewhere=$(mktemp -d)
trap 'rm -rf "$prefix" "$elsewhere"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

data=$prefix/share/games/cendrak/data/Cendrak
for f in games/cendrak games/cendrak_gl share/games/cendrak/data/Cendrak/quad.mesh \
         share/games/cendrak/data/Cendrak/grass.png share/games/cendrak/data/Cendrak/PatuaOne-Regular.ttf \
         share/applications/cendrak.desktop share/icons/hicolor/128x128/apps/cendrak.png \
         share/metainfo/io.github.cendrak.Cendrak.metainfo.xml share/man/man6/cendrak.6.gz \
         share/doc/cendrak/copyright share/doc/cendrak/changelog.gz share/doc/cendrak/PatuaOne-OFL.txt \
         share/locale/en/LC_MESSAGES/cendrak.mo; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/cendrak.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.cendrak.Cendrak.metainfo.xml"
# The entry starts the launcher of this prefix by its full path.
grep -qx "Exec=$prefix/games/cendrak" "$prefix/share/applications/cendrak.desktop" \
  || { echo "the desktop entry does not start $prefix/games/cendrak"; exit 1; }
version=$2
[ "$("$prefix/games/cendrak" --version)" = "cendrak $version" ] || { echo "cendrak --version does not say $version"; exit 1; }

# The game must find its data whatever the caller's working directory.
source "$(dirname "$0")/waitUntilPlaying.sh"
# launch <program> <arguments...>: plays, and says no file is missing.
launch() {
  "$@" >"$elsewhere/out.txt" 2>&1 &
  local game=$!
  if ! wait_until_playing "$game" 60 >/dev/null; then
    kill "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
    echo "$*: the game does not play; its output:"; cat "$elsewhere/out.txt"; exit 1
  fi
  kill "$game"; wait "$game" 2>/dev/null || true
  if grep -qE "Could not load|Unable to create|Could not initialize|cannot open|could not open|cannot start" \
      "$elsewhere/out.txt"; then
    echo "$*: the game reported missing files:"; cat "$elsewhere/out.txt"; exit 1
  fi
}
cd "$elsewhere"
# Nothing the game remembers is written outside the test's folders.
export XDG_CONFIG_HOME=$elsewhere/config HOME=$elsewhere
launch "$prefix/games/cendrak"
launch "$prefix/games/cendrak_gl"
if [ -x "$prefix/games/cendrak_dx12" ]; then
  launch "$prefix/games/cendrak" --dx12
  launch "$prefix/games/cendrak_dx12"
elif "$prefix/games/cendrak" --dx12 >/dev/null 2>&1; then
  echo "--dx12 without the program must fail"; exit 1
fi
[ -z "$(ls -A "$data" | grep -vE '\.(png|bmp|cur|mesh|vert|frag|hlsl|hlsli|ogg|wav|ttf)$|^sprite-runs\.txt$' || true)" ] \
  || { echo "unexpected files in the data folder"; exit 1; }
echo "install and launch: ok"
