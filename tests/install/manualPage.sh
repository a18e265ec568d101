#!/usr/bin/env bash
# The manual page as lintian's manual-page check reads it: man formats it with groff's warnings on,
# and any warning (an unknown request, a line that cannot be broken, a bad escape) is a fault. Then
# it must format to the sections a reader looks for.
# Usage: manualPage.sh <page>
set -euo pipefail
page=$1
command -v man >/dev/null || { echo "man is missing (man-db)"; exit 1; }
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man warns about $page:"; echo "$warnings"; exit 1; }
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>&1 | sed "s/.\x08//g")
for section in NAME SYNOPSIS DESCRIPTION OPTIONS CONTROLS ENVIRONMENT FILES "EXIT STATUS"; do
  grep -qx "$section" <<<"$text" || { echo "$page has no $section section"; exit 1; }
done
echo "manual page: ok"
