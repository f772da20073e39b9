#!/bin/bash
# Makes the pictures of the content pane's tests with ImageMagick. The files are committed, so
# the tests need no such tool.
set -euo pipefail
cd "$(dirname "$0")"
. ../../../../scripts/packages.sh
tollaven_install_missing imagemagick

# 400 x 100: wider than the test pane, so that fitting and zooming give telling sizes.
convert -size 400x100 gradient:teal-gold -rotate 90 -resize 400x100! -depth 8 -define png:exclude-chunks=date,time wide.png
# Small pictures with partly and fully transparent pixels, shown over the window colour.
convert -size 13x7 gradient:'rgba(255,0,0,1)-rgba(0,0,255,0.25)' \
    -define png:exclude-chunks=date,time alpha.png
convert -size 9x6 xc:none -fill navy -draw "rectangle 1,1 6,3" -fill orange -draw "point 8,5" \
    transparent.gif
# Three frames of 20 ms, 300 ms and no time given (which shows 1000 ms), at offsets.
convert -dispose None -delay 2 -page 12x10+0+0 -size 12x10 xc:white \
    -delay 30 -page +2+2 -size 4x4 xc:red \
    -delay 0 -page +6+5 -size 5x3 xc:blue -loop 0 timed.gif
