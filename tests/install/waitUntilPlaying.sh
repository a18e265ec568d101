# Sourced by the install tests. wait_until_playing <pid> <seconds> waits, on $DISPLAY and for at most
# <seconds>, until the game process <pid> has drawn a frame in its window (its data is loaded) and then
# a different one (its loop runs on). It prints the window's id; it fails at once when the game ends.

# The window's picture: its number of colours and a digest of its pixels.
window_picture() {
  local picture
  picture=$(xwd -silent -id "$1" | convert xwd:- -format '%k %#' info:) && [ -n "$picture" ] && echo "$picture"
}

wait_until_playing() {
  local pid=$1 deadline=$((SECONDS + $2)) window= first= picture
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "the game ended early" >&2; return 1; }
    [ -n "$window" ] || window=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Cendrak$' | head -n 1 || true)
    if [ -n "$window" ]; then
      if ! picture=$(window_picture "$window"); then
        kill -0 "$pid" 2>/dev/null || { echo "the game ended early" >&2; return 1; }
        echo "cannot read the picture of window $window" >&2
        return 1
      fi
      # Before its first frame the window shows one or two colours (black, or the root's pattern).
      if [ "${picture%% *}" -gt 100 ]; then
        [ -n "$first" ] || first=$picture
        if [ "$picture" != "$first" ]; then
          echo "$window"
          return 0
        fi
      fi
    fi
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "no game window within $2 s" >&2
  elif [ -z "$first" ]; then
    echo "no frame in window $window within $2 s" >&2
  else
    echo "window $window showed one frame and no other within $2 s" >&2
  fi
  return 1
}
