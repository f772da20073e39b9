#!/usr/bin/env bash
# Writes COUNT photograph-sized pictures of 4000 x 3000 (12 MP) as JPEG (quality 85) and as
# 8-bit PNG into FOLDER with ImageMagick: a colour gradient, swirled, with grain, as a photograph
# compresses. Used by the thumbnail benchmark at its start; the pictures are never committed.
# Usage: make_photos.sh FOLDER COUNT
set -euo pipefail
folder=$1
count=$2
mkdir -p "$folder"
for ((i = 0; i < count; i++)); do
    convert -seed "$((i + 1))" -size 4000x3000 "gradient:#a06030-#3070b0" -swirl "$((40 + i * 7))" \
        -attenuate 0.25 +noise Gaussian -depth 8 \
        \( +clone -quality 85 -write "$folder/photo$i.jpg" +delete \) "$folder/photo$i.png"
done
