#!/usr/bin/env bash
# Makes Varnex.ico, the Windows program icon, from the rendered icon PNGs in ../icons (they
# come from Varnex.svg through ../render-icons.sh). Re-run after those change.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
icons="$here/../icons"
sizes=(16 24 32 48 64 256)
images=(); for size in "${sizes[@]}"; do images+=("$icons/Varnex-$size.png"); done
convert "${images[@]}" "$here/Varnex.ico"
