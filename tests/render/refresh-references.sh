#!/bin/sh
# Redraws the reference screenshots of tests/fixtures/render/reference from cases.txt with
# the built program. Look at every picture before committing it.
#   tests/render/refresh-references.sh [BUILD_DIR]    (default: build)
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
dovra="${1:-$root/build}/dovra"
refs="$root/tests/fixtures/render/reference"
grep -v '^#' "$refs/cases.txt" | while read -r name args; do
    [ -n "$name" ] || continue
    # shellcheck disable=SC2086
    "$dovra" shot $args --size 540x960 --out "$refs/$name.png" 2>/dev/null
    echo "$refs/$name.png"
done
