#!/usr/bin/env bash
# Checks that every C++ file is formatted as .clang-format says. Prints the files that are not.
# One clang-format version, Debian 12's: others break some lines differently. Fails when it is
# missing (tools/install-deps.sh test installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
if ! command -v "$format" >/dev/null; then
    echo "$format is not installed (Debian 12: apt-get install clang-format-14," \
        "or tools/install-deps.sh test)" >&2
    exit 2
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
bad=0
for f in "${files[@]}"; do
    if ! "$format" --dry-run -Werror "$f" >/dev/null 2>&1; then
        echo "not formatted: $f"
        bad=1
    fi
done
exit $bad
