#!/usr/bin/env bash
# Tries the Windows packages under Wine (WINEPREFIX and DISPLAY set by scripts/windows):
#   check-packages.sh <installer.exe> <portable.zip>
# The installer, run silently, puts Varnex.exe and its DLLs and plugins into its folder, with a
# Start-menu entry and an uninstaller, and the uninstaller takes them all away again. The zip
# holds one folder from which Varnex.exe starts and shows its window.
set -euo pipefail
installer="$1"
zip="$2"
wine=/usr/lib/wine/wine64
failed=0
problem() { echo "check-packages: $*" >&2; failed=1; }
drive_c="$WINEPREFIX/drive_c"

# Silent, into a folder of its own.
target='C:\Varnex-package-check'
folder="$drive_c/Varnex-package-check"
rm -rf "$folder"
"$wine" "$installer" /S "/D=$target" >/dev/null 2>&1 || problem "the installer failed"
wineserver -w
for file in Varnex.exe Qt6Core.dll Qt6Widgets.dll platforms/qwindows.dll libstdc++-6.dll Uninstall.exe; do
    [[ -f "$folder/$file" ]] || problem "the installer left out $file"
done
# The Start-menu entry: a shortcut named Varnex, for all users or for this one.
shortcut="$(find "$drive_c/ProgramData/Microsoft/Windows/Start Menu" "$drive_c/users" \
    -path '*Start Menu*' -iname 'Varnex.lnk' 2>/dev/null | head -n1)"
[[ -n "$shortcut" ]] || problem "the installer made no Start-menu entry Varnex"
"$wine" "$folder/Uninstall.exe" /S >/dev/null 2>&1 || problem "the uninstaller failed"
wineserver -w
# The uninstaller copies itself away and removes the folder from there; give it a moment.
for _ in $(seq 50); do
    [[ -e "$folder/Varnex.exe" ]] || break
    sleep 0.2
done
[[ ! -e "$folder/Varnex.exe" ]] || problem "the uninstaller left Varnex.exe"
if [[ -n "$shortcut" && -e "$shortcut" ]]; then problem "the uninstaller left the Start-menu entry"; fi

# The zip: one folder, the program starts from it and shows its designed caption.
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
program="$(find "$unpacked" -maxdepth 2 -name Varnex.exe | head -n1)"
if [[ -z "$program" ]]; then
    problem "the zip holds no Varnex.exe"
else
    [[ -f "$(dirname "$program")/platforms/qwindows.dll" ]] || problem "the zip holds no platforms/qwindows.dll"
    WINEQT_QPA_PLATFORM=windows "$wine" "$program" >/dev/null 2>&1 &
    started=$!
    shown=0
    for _ in $(seq 100); do
        if xwininfo -root -tree 2>/dev/null | grep -q '"  Varnex v2.0"'; then
            shown=1
            break
        fi
        sleep 0.2
    done
    ((shown)) || problem "Varnex.exe from the zip showed no window \"  Varnex v2.0\""
    kill "$started" 2>/dev/null || true
    wait "$started" 2>/dev/null || true
fi
if ((failed)); then exit 1; fi
echo "the installer and the zip work"
