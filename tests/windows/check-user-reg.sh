#!/usr/bin/env bash
# What the registry suite left under HKEY_CURRENT_USER\SOFTWARE\Corvale\Varnex, read from the
# Wine prefix's user.reg once Wine's server has written it out (it does when it stops).
set -euo pipefail
: "${WINEPREFIX:?the Wine prefix of the checks}"
wineserver -w
file="$WINEPREFIX/user.reg"
# The key's section, without its time stamp lines, values sorted as Wine sorts them.
section="$(awk 'tolower($0) ~ /^\[software\\\\corvale\\\\varnex\]/ { inside = 1; next }
                /^\[/ { inside = 0 }
                inside && /^"/ { print }' "$file")"
expected='"Dir"="C:\\Program Files\\Varnex"
"DisplayName"="Varnex"
"Ext"="Jpg"
"Language"=dword:00000000
"Separator"=" "
"SeparatorEnable"=dword:00000001
"Version"="2.0"'
if [[ "$section" != "$expected" ]]; then
    echo "user.reg holds under Software\\Corvale\\Varnex:" >&2
    echo "$section" >&2
    exit 1
fi
echo "user.reg holds the store's values"
