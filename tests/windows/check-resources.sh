#!/usr/bin/env bash
# Reads a Windows program's resources back under Linux (icoutils' wrestool): the version
# record must read as version-record.txt, the manifest must ask for the themed common
# controls and the invoking user's rights, and the icon must be the program's own (ImageMagick compares it).
#   check-resources.sh <program.exe> <source tree>
set -euo pipefail
program="$1"
root="$2"
here="$root/tests/windows"
failed=0
problem() { echo "$*" >&2; failed=1; }

if ! diff -u "$here/version-record.txt" <(wrestool -x --raw -t16 "$program" | "$here/read-version-record.pl"); then
    problem "the version record differs from version-record.txt"
fi
if [[ "$(wrestool -l -t16 "$program")" != *"--language=1049 "* ]]; then
    problem "the version record is not marked Russian"
fi

manifest="$(wrestool -x --raw -t24 -n1 "$program")"
# One line, whatever the layout, to match an element with its attributes.
manifest="$(tr -s ' \n\t\r' ' ' <<<"$manifest")"
[[ "$manifest" =~ \<assemblyIdentity\ type=\"win32\"\ name=\"Microsoft\.Windows\.Common-Controls\"\ version=\"6\.0\.0\.0\" ]] ||
    problem "the manifest asks for no common controls 6.0.0.0"
[[ "$manifest" =~ \<requestedExecutionLevel\ level=\"asInvoker\" ]] ||
    problem "the manifest asks for other rights than the invoking user's"

# The icon group named first is the one Explorer shows; wrestool writes it back as an .ico.
group="$(wrestool -l -t14 "$program" | head -n1)"
[[ "$group" == *"--name='MAINICON'"* ]] || problem "the first icon group is not MAINICON: $group"
# Frame by frame: their sizes and the signatures of their pixels.
frames() { identify -format '%wx%h %#\n' "$1"; }
icon="$(mktemp --suffix=.ico)"
trap 'rm -f "$icon"' EXIT
wrestool -x -t14 -n MAINICON "$program" >"$icon"
if [[ "$(frames "$root/resources/windows/Varnex.ico")" != "$(frames "$icon")" ]]; then
    problem "the program's icon is not resources/windows/Varnex.ico"
fi
if ((failed)); then exit 1; fi
echo "resources read back as designed"
