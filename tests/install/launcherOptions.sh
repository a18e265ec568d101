#!/usr/bin/env bash
# The launcher as the build configured it, copied into an install layout of stand-ins: programs that
# write down their working folder and arguments instead of playing. Checks what each command line
# prints, where, and with which status; which program it starts, from which folder; and that no
# argument is ever run as shell code.
# Usage: launcherOptions.sh <configured launcher> <version>
set -euo pipefail
launcher=$1
version=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$root/prefix/games" "$root/prefix/share/games/cendrak/data/Cendrak" "$root/elsewhere"
cp "$launcher" "$root/prefix/games/cendrak"
chmod +x "$root/prefix/games/cendrak" # as the install makes it
for program in cendrak_gl cendrak_dx12; do
  cat >"$root/prefix/games/$program" <<EOF
#!/bin/sh
{ echo "$program"; pwd; echo "\$#"; } >"$root/started"
EOF
  chmod +x "$root/prefix/games/$program"
done
cd "$root/elsewhere"

# Runs the launcher with the given arguments; leaves its status, standard output and standard error
# in $status, $out and $err, and what it started (program, folder, argument count) in $started.
run() {
  rm -f "$root/started"
  status=0
  "$root/prefix/games/cendrak" "$@" >"$root/out" 2>"$root/err" || status=$?
  out=$(cat "$root/out")
  err=$(cat "$root/err")
  started=
  [ ! -f "$root/started" ] || started=$(tr '\n' ' ' <"$root/started")
}

usage_line="usage: cendrak"
# check <status> <what standard output starts with> <what standard error starts with> <arguments...>:
# "" for a stream that must stay empty. An error comes with the usage on standard error.
check() {
  local want_status=$1 want_out=$2 want_err=$3
  shift 3
  run "$@"
  local label="cendrak $*"
  [ "$status" = "$want_status" ] || fail "$label: status $status, not $want_status"
  [ -z "$started" ] || fail "$label: started $started"
  if [ -n "$want_out" ]; then
    [[ $out == "$want_out"* ]] || fail "$label: standard output \"$out\", not \"$want_out...\""
  else
    [ -z "$out" ] || fail "$label: printed \"$out\" on standard output"
  fi
  if [ -n "$want_err" ]; then
    [[ $err == "$want_err"* ]] || fail "$label: standard error \"$err\", not \"$want_err...\""
    [[ $err == *"$usage_line"* ]] || fail "$label: no usage on standard error"
  else
    [ -z "$err" ] || fail "$label: printed \"$err\" on standard error"
  fi
}
check 0 "$usage_line" "" -h
check 0 "$usage_line" "" --help
check 0 "$usage_line" "" --dx12 --help
check 0 "cendrak $version" "" --version
check 0 "cendrak $version" "" --dx12 --version
check 0 "cendrak $version" "" --version --dx12
check 2 "" "cendrak: unknown option --foo" --foo
check 2 "" "cendrak: unknown option --foo" --dx12 --foo
check 2 "" "cendrak: unknown option --foo" --foo --version
check 2 "" "cendrak: unknown option -x" -x --help
check 2 "" "cendrak: unknown option play" play
check 2 "" "cendrak: unknown option " ""

# Which program starts, from the installed data folder, with no argument passed on.
data=$(cd "$root/prefix/share/games/cendrak" && pwd)
run
[ "$status" = 0 ] && [ "$started" = "cendrak_gl $data 0 " ] || fail "cendrak: status $status, started \"$started\""
run --dx12
[ "$status" = 0 ] && [ "$started" = "cendrak_dx12 $data 0 " ] || fail "cendrak --dx12: started \"$started\""
# Without the installed data folder the program is started all the same where it was called: it
# finds its data itself or says where it looked.
mv "$root/prefix/share" "$root/share-away"
run
[ "$status" = 0 ] && [ "$started" = "cendrak_gl $root/elsewhere 0 " ] || fail "no data folder: started \"$started\""
mv "$root/share-away" "$root/prefix/share"
# A program that is not there is named.
mv "$root/prefix/games/cendrak_dx12" "$root/away"
run --dx12
[ "$status" = 1 ] && [[ $err == *"cendrak_dx12 is not installed"* ]] || fail "no cendrak_dx12: status $status, \"$err\""
mv "$root/away" "$root/prefix/games/cendrak_dx12"

# Arguments are compared, never run: none of these may create a file.
for hostile in '$(touch injected)' '`touch injected`' '--dx12;touch injected' '--help && touch injected' \
               '-h|touch injected' "--version\$(touch injected)"; do
  run "$hostile"
  [ "$status" = 2 ] || fail "cendrak '$hostile': status $status, not 2"
  [ ! -e injected ] && [ ! -e "$root/prefix/games/injected" ] || fail "cendrak '$hostile' ran it"
  rm -f injected "$root/prefix/games/injected"
done

[ "$failures" = 0 ] || exit 1
echo "launcher options: ok"
