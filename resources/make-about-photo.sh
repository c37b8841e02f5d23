#!/bin/sh
# Renders the about box's photograph (a sunset over a lake), 75x105, as a progressive JPEG,
# and beside it the same photograph at 150x210 (NAME@2x.jpg) for scaled screens.
# Needs ImageMagick 6. Usage: resources/make-about-photo.sh resources/about.jpg
set -eu
out=${1:-about.jpg}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
W=300 H=420
convert -size ${W}x250 gradient:'#2b3f8c'-'#f6a35c' sky.png
convert -size ${W}x170 gradient:'#2a4f6e'-'#0d1d2b' sea.png
convert sky.png sea.png -append base.png
convert -size ${W}x${H} xc:none -fill '#fff1b0' -draw 'circle 190,215 190,180' -blur 0x6 sun.png
convert -size ${W}x${H} xc:none -fill '#1d2a3a' \
    -draw 'polygon 0,250 0,190 40,175 90,200 130,185 170,220 210,235 260,225 300,238 300,250' -blur 0x1 hills.png
convert -size ${W}x${H} xc:none -fill '#ffd58a' -draw 'polygon 175,252 205,252 230,420 150,420' -blur 0x10 \
    -channel A -evaluate multiply 0.55 +channel glow.png
convert -size ${W}x${H} xc:none -fill '#0a0f14' -draw 'polygon 0,420 0,330 60,345 120,380 170,420' \
    -draw 'rectangle 38,300 44,345' -draw 'polygon 10,310 72,310 41,270' -draw 'polygon 16,285 66,285 41,250' \
    -draw 'polygon 22,262 60,262 41,228' -blur 0x1 shore.png
convert base.png sun.png -composite glow.png -composite hills.png -composite shore.png -composite \
    \( -size ${W}x${H} xc:gray50 -seed 1975 +noise Gaussian -colorspace gray -blur 0x0.6 \) \
    -compose overlay -define compose:args=12 -composite scene.png
cd - >/dev/null
convert "$work/scene.png" -filter Lanczos -resize 75x105! -strip -quality 90 -sampling-factor 2x2 \
    -interlace Plane "$out"
convert "$work/scene.png" -filter Lanczos -resize 150x210! -strip -quality 90 -sampling-factor 2x2 \
    -interlace Plane "${out%.jpg}@2x.jpg"
