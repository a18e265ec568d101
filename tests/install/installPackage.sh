#!/usr/bin/env bash
# Makes the Debian package from this build and judges it with lintian (no errors), installs it with
# apt-get as a player would, starts the game through the desktop entry's Exec line in a private X
# server and waits until it draws frames, then purges the package and checks that none of what it installed
# is left on disk. It changes the machine, so it runs only where CI is set or CENDRAK_PACKAGE_TEST=1;
# elsewhere it exits 77, which CTest reports as skipped. A cendrak package installed before is purged.
# Usage: installPackage.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
if [ -z "${CI:-}" ] && [ "${CENDRAK_PACKAGE_TEST:-0}" != 1 ]; then
  echo "skipped: installs a package on this machine; set CENDRAK_PACKAGE_TEST=1 to run it"
  exit 77
fi
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo -n)
export DEBIAN_FRONTEND=noninteractive

work=$(mktemp -d)
chmod 755 "$work" # apt's download user reads the package from here
game= xserver=
installed_by_us=0
lock=/tmp/cendrak-xvfb-start.lock # shared with the tests that start their own X servers

stop_xserver() {
  [ -n "$xserver" ] || return 0
  # Starts and stops of X servers happen one at a time across tests (see tests/support/XServerStartLock.h).
  exec 9>"$lock"
  flock 9
  kill "$xserver" 2>/dev/null || true
  wait "$xserver" 2>/dev/null || true
  exec 9>&-
  xserver=
}
cleanup() {
  [ -n "$game" ] && { kill "$game" 2>/dev/null || true; wait "$game" 2>/dev/null || true; }
  stop_xserver
  if [ "$installed_by_us" = 1 ]; then "${as_root[@]}" apt-get purge -y -qq cendrak >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
is_installed() { dpkg-query -W -f='${db:Status-Status}' cendrak 2>/dev/null | grep -qx installed; }

# The package, made by CPack as scripts/package does, from what this build holds.
(cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
version=$(sh "$build/cendrak" --version | cut -d" " -f2)
deb=$work/package/cendrak_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$work/package"; fail "no $(basename "$deb")"; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
lintian --fail-on error "$deb" || fail "lintian reports errors"

if is_installed; then
  echo "a cendrak package was installed: purging it first"
  "${as_root[@]}" apt-get purge -y -qq cendrak >/dev/null
fi
installed_by_us=1
"${as_root[@]}" apt-get install -y -q "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
dpkg -L cendrak >"$work/files"
for f in /usr/games/cendrak /usr/games/cendrak_gl /usr/share/games/cendrak/data/Cendrak/PatuaOne-Regular.ttf \
         /usr/share/doc/cendrak/copyright /usr/share/doc/cendrak/changelog.gz \
         /usr/share/metainfo/io.github.cendrak.Cendrak.metainfo.xml /usr/share/applications/cendrak.desktop; do
  grep -qx "$f" "$work/files" || fail "the package has no $f"
done

# Xvfb writes the number of the free display it chose to descriptor 3; the lock is not passed on.
exec 9>"$lock"
flock 9
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x720x24 3>"$work/display" 9>&- 2>"$work/xvfb.log" &
xserver=$!
# A loaded machine can take seconds to start it.
for _ in $(seq 600); do
  grep -q . "$work/display" && break
  kill -0 "$xserver" 2>/dev/null || break
  sleep 0.1
done
exec 9>&-
display=:$(head -n 1 "$work/display")
[ "$display" != : ] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }

# The Exec line as a desktop would run it, field codes dropped, from an unrelated folder.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/cendrak.desktop | head -n 1)
exec_line=${exec_line//%[fFuUik]/}
echo "Exec=$exec_line"
(cd / && DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy CENDRAK_NO_MESSAGE_BOX=1 \
  exec sh -c "exec $exec_line") >"$work/game.log" 2>&1 &
game=$!
# The launcher execs the program, so the window belongs to the process started here.
source "$(dirname "$0")/waitUntilPlaying.sh"
window=$(DISPLAY=$display wait_until_playing "$game" 60) || { cat "$work/game.log"; fail "the game does not play"; }
DISPLAY=$display xwininfo -id "$window" | grep -E "Width|Height|Map State"
kill "$game"; wait "$game" 2>/dev/null || true
game=
if grep -qE "Could not load|cannot open|Unable to create|Could not initialize" "$work/game.log"; then
  cat "$work/game.log"; fail "the installed game misses files"
fi
stop_xserver

"${as_root[@]}" apt-get purge -y -q cendrak >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get purge"; }
installed_by_us=0
! is_installed || fail "still installed after the purge"
# Every file is gone; a folder may stay only while another package owns it or something else is in it.
left=0
while read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    dpkg -S "$path" >/dev/null 2>&1 && continue
    [ -n "$(ls -A "$path")" ] && continue
  fi
  echo "left after the purge: $path"
  left=1
done <"$work/files"
[ "$left" = 0 ] || fail "files of the package are left"
echo "package $(basename "$deb"): lintian clean of errors, installed, started from its desktop entry, purged, nothing left"
