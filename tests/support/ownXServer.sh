#!/usr/bin/env bash
# Runs one test program (its arguments follow) with an X server of its own: Xvfb, 1920x1080, no window
# manager, ended with the program. No two test processes share a display, so none depends on how many
# clients another has open, how busy its server is, or whose window is on top.
# The display number is chosen here, not by Xvfb's search for a free one (-displayfd alone), which is
# not safe against other servers starting at the same moment: a server given a number in use fails
# before it touches the other's sockets, and the next number is tried. Numbers from 200 up stay clear
# of the searches of the tests' private servers, which take the lowest free ones.
set -u
# Listing the tests opens no window.
for argument in "$@"; do
  [ "$argument" != --gtest_list_tests ] || exec "$@"
done

ready=$(mktemp)
xserver=
watchdog=
trap '[ -z "$watchdog" ] || kill "$watchdog" 2>/dev/null
  [ -z "$xserver" ] || { kill "$xserver"; wait "$xserver"; } 2>/dev/null; rm -f "$ready"' EXIT
trap 'exit 143' TERM INT

number=$((200 + RANDOM % 800))
for _ in $(seq 50); do
  # Xvfb writes the number to descriptor 3 once it listens. -noreset: a server that resets when its
  # last client leaves drops any client still connecting at that moment, so a program starting as
  # another ends would find no display. -ardelay: a key the tests tap stays one key on a loaded machine,
  # where xdotool can be held up between press and release past the usual 660 ms autorepeat delay.
  Xvfb ":$number" -displayfd 3 -nolisten tcp -noreset -ardelay 60000 -screen 0 1920x1080x24 3>"$ready" \
    >/dev/null 2>&1 &
  xserver=$!
  # Until it listens or ends: a loaded machine can take seconds to start a server. One that ends
  # found its number taken; one that neither listens nor ends within a minute is a fault to report.
  for _ in $(seq 6000); do
    grep -q . "$ready" && break 2
    kill -0 "$xserver" 2>/dev/null || break
    sleep 0.01
  done
  if kill -0 "$xserver" 2>/dev/null; then
    echo "ownXServer: Xvfb on :$number does not listen after a minute" >&2
    exit 1
  fi
  wait "$xserver" 2>/dev/null
  xserver=
  number=$((number + 1))
done
if [ -z "$xserver" ]; then
  echo "ownXServer: Xvfb did not start (scripts/deps installs it)" >&2
  exit 1
fi

DISPLAY=:$number "$@" &
program=$!
# A program still running after four minutes (CTest ends it at five) has the stacks of its threads
# printed, so that a test that hangs says where. The sleep holds none of the test's output open.
(
  sleep 240 </dev/null >/dev/null 2>&1 &
  sleeper=$!
  trap 'kill "$sleeper"; exit 0' TERM
  wait "$sleeper"
  echo "ownXServer: $1 still runs after 240 s; its threads:" >&2
  if command -v gdb >/dev/null; then
    gdb -p "$program" -batch -ex "thread apply all bt" </dev/null >&2 2>&1
  else
    echo "ownXServer: no gdb to show them (scripts/deps installs it)" >&2
  fi
) &
watchdog=$!
# Waiting in the background lets CTest's TERM reach the trap at once; the program gets it too.
trap 'kill -TERM "$program" 2>/dev/null; wait "$program"; exit 143' TERM INT
wait "$program"
