#!/bin/bash
# Makes the animated GIFs that the animation composition is checked with, by two writers, and
# beside each its frames as ImageMagick composes them (<file>.coalesced: `convert -coalesce`,
# red, green, blue, alpha bytes, whole frame after whole frame). Every frame sits at an offset
# and every disposal (none, background, previous) is used, over pictures with transparent
# pixels. The files are committed, so the tests need none of these tools.
set -euo pipefail
cd "$(dirname "$0")"
. ../../../../scripts/packages.sh
tollaven_install_missing imagemagick gifsicle

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

coalesce() { # <file>...
    local file
    for file in "$@"; do
        convert "$file" -coalesce -depth 8 RGBA:"$file.coalesced"
    done
}

# Small pictures: opaque blocks and a red disc on a transparent square.
convert -size 9x5 xc:green "$work/green.png"
convert -size 6x4 xc:yellow "$work/yellow.png"
convert -size 8x8 xc:none -fill red -draw "circle 4,4 4,1" "$work/disc.png"
convert -size 5x7 gradient:blue-white "$work/ramp.png"

# ImageMagick: a 24 x 20 screen whose first frame does not cover it, then each disposal in turn,
# a frame drawn over the one a "previous" disposal put back, and a frame reaching past the screen.
# The first frames have transparent pixels: ImageMagick fills the screen outside a first frame
# without them with the background colour, opaque, where GIF readers leave it transparent.
convert -dispose None -delay 7 -page 24x20+2+3 "$work/disc.png" \
    -dispose Background -delay 3 -page +8+6 "$work/green.png" \
    -dispose Previous -delay 12 -page +4+10 "$work/disc.png" \
    -dispose None -delay 0 -page +1+1 "$work/yellow.png" \
    -dispose Previous -delay 5 -page +14+9 "$work/disc.png" \
    -dispose Background -delay 5 -page +20+16 "$work/green.png" \
    -page +0+0 "$work/ramp.png" \
    -loop 0 magick_disposals.gif

# gifsicle: the same pictures placed and disposed by its own options, then a full-screen
# animation that it optimises into partial frames with transparent pixels (-O3).
for name in green yellow disc ramp; do
    convert "$work/$name.png" "$work/$name.gif"
done
gifsicle --no-warnings --loopcount=0 --logical-screen 22x18 \
    --delay 4 --disposal none --position 3,2 "$work/disc.gif" \
    --delay 6 --disposal previous --position 10,4 "$work/ramp.gif" \
    --delay 2 --disposal background --position 5,9 "$work/green.gif" \
    --delay 9 --disposal none --position 12,12 "$work/yellow.gif" \
    --delay 3 --disposal previous --position 0,0 "$work/disc.gif" \
    --delay 5 --disposal none --position 14,1 "$work/disc.gif" \
    >gifsicle_disposals.gif
for step in 0 1 2 3; do
    convert -size 20x14 xc:white -fill navy -draw "rectangle $((step * 4)),2 $((step * 4 + 5)),9" \
        -fill orange -draw "circle 15,$((3 + step * 2)) 15,$((5 + step * 2))" "$work/full$step.gif"
done
gifsicle --loopcount=0 --delay 10 "$work"/full?.gif >"$work/full.gif"
gifsicle -O3 "$work/full.gif" >gifsicle_optimised.gif

coalesce magick_disposals.gif gifsicle_disposals.gif gifsicle_optimised.gif
