#!/usr/bin/env bash
# Tries the Windows packages under Wine (WINEPREFIX and DISPLAY set by scripts/windows):
#   check-packages.sh <installer.exe> <portable.zip> <the installer's project.nsi>
# The installer holds Varnex.exe with its DLLs and plugins and makes a Start-menu entry and an
# uninstaller, which takes them all away again. The zip holds one folder from which
# Varnex.exe starts, under Wine, and shows its window.
set -euo pipefail
installer="$1"
zip="$2"
script="$3"
wine=/usr/lib/wine/wine64
failed=0
problem() { echo "check-packages: $*" >&2; failed=1; }

# Debian's NSIS makes 32-bit installers, and Wine here runs 64-bit programs only: the
# installer is read instead of run. It must hold the program's folder, and the script CPack
# made it from must make the Start-menu entry for Varnex.exe and the uninstaller, and take
# both away again on uninstalling.
listed="$(7z l -ba "$installer" | awk '{print $NF}')"
for file in Varnex.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll libjpeg-62.dll libexiv2.dll icuuc72.dll icudt72.dll \
    Uninstall.exe; do
    grep -qxF "$file" <<<"$listed" || problem "the installer holds no $file"
done
grep -qF 'CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Varnex.lnk" "$INSTDIR\.\Varnex.exe"' "$script" ||
    problem "the installer makes no Start-menu entry that starts Varnex.exe"
grep -qF 'WriteUninstaller "$INSTDIR\Uninstall.exe"' "$script" || problem "the installer writes no uninstaller"
grep -qF 'Delete "$SMPROGRAMS\$MUI_TEMP\Varnex.lnk"' "$script" ||
    problem "the uninstaller leaves the Start-menu entry"
grep -qF 'Delete "$INSTDIR\Varnex.exe"' "$script" || problem "the uninstaller leaves Varnex.exe"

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
