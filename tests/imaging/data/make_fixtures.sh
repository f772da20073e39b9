#!/bin/bash
# Makes the image fixtures of the imaging tests with standard tools, and beside each file its
# reference pixels as ImageMagick reads them (<file>.rgba: red, green, blue, alpha bytes, frame
# after frame). The files are committed, so the tests need none of these tools.
set -euo pipefail
cd "$(dirname "$0")"
. ../../../scripts/packages.sh
tollaven_install_missing "${TOLLAVEN_FIXTURE_PACKAGES[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

reference() { # <file>...: the raw pixels of every frame, as ImageMagick reads them
    local file
    for file in "$@"; do
        convert "$file" -depth 8 RGBA:"$file.rgba"
    done
}

# Bitmaps from a 13 x 7 picture: an odd width pads every row.
convert -seed 7 -size 13x7 plasma:red-blue "$work/base.png"
convert "$work/base.png" BMP3:bmp3_24.bmp
convert "$work/base.png" BMP2:bmp2_24.bmp
convert "$work/base.png" bmp_v5.bmp
convert "$work/base.png" -type palette BMP3:bmp3_palette.bmp
convert "$work/base.png" -colors 16 BMP3:bmp3_colors16.bmp
convert "$work/base.png" -type bilevel BMP3:bmp3_bilevel.bmp
convert "$work/base.png" -colors 8 -compress RLE BMP3:bmp3_rle8.bmp
convert -size 13x7 gradient:'rgba(255,0,0,1)-rgba(0,0,255,0.25)' -define bmp3:alpha=true \
    BMP3:bmp3_alpha32.bmp
# 16 bits: ImageMagick writes 5-5-5 bit fields little-endian, red 0x7C00 stored as 00 7C.
convert "$work/base.png" -define bmp:subtype=RGB555 bmp_rgb555.bmp
reference bmp_rgb555.bmp bmp3_24.bmp bmp2_24.bmp bmp_v5.bmp bmp3_palette.bmp bmp3_colors16.bmp \
    bmp3_bilevel.bmp bmp3_rle8.bmp bmp3_alpha32.bmp

# A second writer: netpbm, Windows and OS/2 headers.
convert "$work/base.png" -colors 16 "$work/c16.ppm"
convert "$work/base.png" -threshold 50% "$work/c2.ppm"
convert "$work/base.png" "$work/full.ppm"
for os in windows os2; do
    ppmtobmp -"$os" -bpp=1 "$work/c2.ppm" >"ppm_${os}_1.bmp"
    ppmtobmp -"$os" -bpp=4 "$work/c16.ppm" >"ppm_${os}_4.bmp"
    ppmtobmp -"$os" -bpp=8 "$work/c16.ppm" >"ppm_${os}_8.bmp"
    ppmtobmp -"$os" -bpp=24 "$work/full.ppm" >"ppm_${os}_24.bmp"
    reference "ppm_${os}_1.bmp" "ppm_${os}_4.bmp" "ppm_${os}_8.bmp" "ppm_${os}_24.bmp"
done

# The references hold for netpbm's reader too, wherever it reads the file (it refuses the
# run-length files, whose runs go past the row end as ImageMagick writes them).
for file in bmp3_24.bmp bmp2_24.bmp bmp3_colors16.bmp bmp3_bilevel.bmp ppm_*.bmp; do
    bmptopnm "$file" 2>/dev/null | convert pnm:- -depth 8 RGBA:- | cmp -s - "$file.rgba" ||
        { echo "$file: bmptopnm and ImageMagick disagree" >&2; exit 1; }
done

# Icons: three sizes with masks (a transparent corner), and a cursor.
for size in 16 32 48; do
    convert -size "${size}x${size}" xc:blue -fill red -draw "rectangle 0,0 $((size / 2)),$((size / 4))" \
        -alpha set -fill none -draw "color 0,$((size - 1)) point" -draw "rectangle 0,$((size - 3)) 2,$((size - 1))" \
        "$work/icon$size.png"
done
convert "$work/icon16.png" "$work/icon32.png" "$work/icon48.png" multi.ico
reference multi.ico
icotool -c --cursor --hotspot-x=3 --hotspot-y=4 -o pointer.cur "$work/icon32.png"
convert "$work/icon32.png" -depth 8 RGBA:pointer.cur.rgba
# A 256-pixel entry is stored as PNG with width byte 0.
convert "$work/icon16.png" -size 256x256 xc:orange icon_png256.ico
reference icon_png256.ico
# icotool picks the fewest bits the colours need: a palette image with its mask.
convert "$work/icon16.png" -colors 3 PNG8:"$work/icon16_8.png"
icotool -c -o icon_palette.ico "$work/icon16_8.png"
convert "$work/icon16_8.png" -depth 8 RGBA:icon_palette.ico.rgba

# GIFs: an animation with offsets and every disposal, an interlaced and a transparent picture.
convert -delay 7 -dispose None -page 20x16+0+0 "$work/icon16.png" \
    -dispose Background -page +3+2 -size 9x5 xc:green \
    -dispose Previous -page +11+9 -size 6x4 xc:yellow -loop 0 anim.gif
convert "$work/base.png" -interlace GIF interlaced.gif
convert "$work/base.png" -transparent "$(convert "$work/base.png" -format '%[pixel:p{0,0}]' info:)" \
    transparent.gif
# A second writer: the animation interlaced and with its frames re-optimised.
gifsicle --interlace -O2 anim.gif -o anim_gifsicle.gif
reference anim.gif interlaced.gif transparent.gif

# Debian packages no GIF conformance suite: the Go sources' test pictures (interlaced, and 5 bits
# a pixel) come with their licence.
go=/usr/share/go-1.19/src/image/testdata
for name in video-001.gif video-001.interlaced.gif video-001.5bpp.gif; do
    cp "$go/$name" .
done
# The copyright statement of the Go sources and the text of their licence.
awk -v RS= 'NR == 2 || /^License: Go\n/ { print; print "" }' \
    /usr/share/doc/golang-1.19-src/copyright >video-001.LICENSE

# JPEG: one 45 x 29 picture (sides that fill no whole block) through libjpeg-turbo's tools. The
# tests compare with the same library called directly, so no reference pixels are kept.
convert -seed 11 -size 45x29 plasma:green-orange "$work/photo.ppm"
cjpeg -quality 85 -sample 1x1 "$work/photo.ppm" >jpeg_444.jpg
cjpeg -quality 85 -sample 2x1 "$work/photo.ppm" >jpeg_422.jpg
cjpeg -quality 60 -sample 2x2 "$work/photo.ppm" >jpeg_420.jpg
cjpeg -grayscale "$work/photo.ppm" >jpeg_gray.jpg
cjpeg -progressive "$work/photo.ppm" >jpeg_progressive.jpg
cjpeg -restart 1 "$work/photo.ppm" >jpeg_restart.jpg
# Lossless variants of one source.
jpegtran -progressive jpeg_420.jpg >jpegtran_progressive.jpg
jpegtran -restart 2 jpeg_420.jpg >jpegtran_restart.jpg
jpegtran -grayscale jpeg_420.jpg >jpegtran_gray.jpg
# A second writer; CMYK must be recognised and refused.
convert "$work/photo.ppm" -quality 90 -sampling-factor 4:2:0 -interlace JPEG magick_progressive.jpg
convert "$work/photo.ppm" -colorspace CMYK jpeg_cmyk.jpg
# Cut in half, from a picture whose data outweighs its tables, so that the cut falls in the data.
convert -seed 11 -size 128x96 plasma:green-orange "$work/large.ppm"
cjpeg "$work/large.ppm" >"$work/large.jpg"
head -c $(($(stat -c %s "$work/large.jpg") / 2)) "$work/large.jpg" >jpeg_cut.jpg
: >jpeg_empty.jpg

# The Go sources' JPEG pictures: 4:1:0, 4:1:1 and 4:4:0 sampling, progressive, a cut progressive
# file and CMYK.
for name in video-001.q50.410.jpeg video-001.q50.411.jpeg video-001.q50.440.jpeg \
    video-001.progressive.jpeg video-001.progressive.truncated.jpeg video-001.cmyk.jpeg; do
    cp "$go/$name" .
done

# PNG: every colour type at each bit depth it allows, the shorthand writers and an interlaced
# file, from a 13 x 7 picture with an alpha ramp (an odd width leaves bits over in packed rows).
# Their reference pixels come from libpng in the test itself, so none are written here.
convert -size 13x7 gradient:'rgba(255,0,0,1)-rgba(0,0,255,0.25)' "$work/alpha.png"
png() { # <output> <convert arguments>...: without the date and time chunks
    local output=$1
    shift
    convert "$@" -define png:exclude-chunks=date,time "$output"
}
for depth in 1 2 4 8 16; do
    png "png_gray$depth.png" "$work/base.png" -colorspace Gray -depth "$depth" \
        -define png:color-type=0 -define png:bit-depth="$depth"
done
for depth in 1 2 4 8; do
    png "png_palette$depth.png" "$work/base.png" -colors $((depth == 8 ? 200 : 1 << depth)) \
        +dither -type Palette -depth "$depth" -define png:color-type=3 \
        -define png:bit-depth="$depth"
done
for depth in 8 16; do
    png "png_rgb$depth.png" "$work/base.png" -depth "$depth" -define png:color-type=2 \
        -define png:bit-depth="$depth"
    png "png_gray_alpha$depth.png" "$work/alpha.png" -colorspace Gray -depth "$depth" \
        -define png:color-type=4 -define png:bit-depth="$depth"
    png "png_rgba$depth.png" "$work/alpha.png" -depth "$depth" -define png:color-type=6 \
        -define png:bit-depth="$depth"
done
for kind in PNG8 PNG24 PNG32 PNG48 PNG64; do
    png "$kind:png_${kind,,}.png" "$work/alpha.png"
done
png png_adam7_rgba8.png "$work/alpha.png" -depth 8 -interlace PNG -define png:color-type=6
png png_adam7_palette2.png "$work/base.png" -colors 4 +dither -type Palette -depth 2 \
    -interlace PNG -define png:bit-depth=2 -define png:color-type=3
png png_adam7_gray16.png "$work/base.png" -colorspace Gray -depth 16 -interlace PNG \
    -define png:color-type=0 -define png:bit-depth=16

# Debian packages no full PNG conformance suite: the Go sources carry part of the public one
# (every colour type and bit depth, transparency, background chunks, odd sizes, one interlaced
# file) and five broken files. They come with their licence.
go_png=/usr/share/go-1.19/src/image/png/testdata
mkdir -p pngsuite
cp "$go_png"/pngsuite/*.png "$go_png"/invalid-*.png pngsuite/
cp "$go_png"/pngsuite/README* pngsuite/
# The broken files come from the Go sources themselves.
awk -v RS= 'NR == 2 || /^License: Go\n/ { print; print "" }' \
    /usr/share/doc/golang-1.19-src/copyright >pngsuite/invalid.LICENSE
# pngfix confirms why they are broken where it can tell: the zlib one only by its Adler-32
# (which this program does not check), the cut ones by their ending.
{ pngfix pngsuite/invalid-zlib.png 2>&1 || true; } | grep -q incorrect_data_check
for name in noend trunc; do
    { pngfix "pngsuite/invalid-$name.png" 2>&1 || true; } | grep -q damaged_PNG_stream
done

# PCX: ImageMagick's 256 colours and 24- and 32-bit planes; netpbm's 1-bit planes (1 to 4),
# 8 and 24 bits. netpbm's packed 2-bit layout is one this program refuses.
convert "$work/base.png" -colors 200 PCX:pcx_palette8.pcx
convert "$work/base.png" -type truecolor PCX:pcx_rgb24.pcx
convert "$work/alpha.png" -depth 8 PCX:pcx_rgba32.pcx
reference pcx_palette8.pcx pcx_rgb24.pcx pcx_rgba32.pcx
ppmtopcx "$work/c2.ppm" >pcx_ppm_mono.pcx 2>/dev/null
ppmtopcx -planes=4 "$work/c16.ppm" >pcx_ppm_planes4.pcx 2>/dev/null
convert "$work/base.png" -colors 4 "$work/c4.ppm"
ppmtopcx -planes=2 "$work/c4.ppm" >pcx_ppm_planes2.pcx 2>/dev/null
ppmtopcx -8bit "$work/c16.ppm" >pcx_ppm_8bit.pcx 2>/dev/null
ppmtopcx -24bit "$work/full.ppm" >pcx_ppm_24bit.pcx 2>/dev/null
ppmtopcx -packed "$work/c4.ppm" >pcx_ppm_packed.pcx 2>/dev/null
reference pcx_ppm_planes4.pcx pcx_ppm_8bit.pcx pcx_ppm_24bit.pcx
# Monochrome files are black (bit 0) and white (bit 1) whatever their header palette holds.
# ppmtopcx leaves that palette black, which pcxtoppm follows, and ImageMagick reads the bits the
# other way round: the reference is the picture that was written.
convert "$work/c2.ppm" -depth 8 RGBA:pcx_ppm_mono.pcx.rgba
# The references hold for netpbm's reader too.
for file in pcx_palette8.pcx pcx_rgb24.pcx pcx_ppm_*bit.pcx pcx_ppm_planes4.pcx; do
    pcxtoppm "$file" 2>/dev/null | convert ppm:- -depth 8 RGB:- |
        cmp -s - <(convert -size "$(identify -format %wx%h "$file")" -depth 8 RGBA:"$file.rgba" RGB:-) ||
        { echo "$file: pcxtoppm and ImageMagick disagree" >&2; exit 1; }
done
