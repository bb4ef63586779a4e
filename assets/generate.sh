#!/usr/bin/env bash
# Re-creates every asset the app ships, from nothing but Debian packages.
#
#   assets/generate.sh [UPI_PAYEE]      (default payee: zorvanta@upi)
#
# Debian packages needed:
#   imagemagick qrencode sox libsox-fmt-mp3 python3 python3-fonttools
#   fonts-roboto fonts-roboto-unhinted fonts-material-design-icons-iconfont
#   fonts-cabinsketch
#
# Output is deterministic (fixed seeds, no timestamps in PNG/font files), so
# running it twice leaves the work tree unchanged.
set -euo pipefail

ASSETS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
PAYEE="${1:-zorvanta@upi}"

# A VPA is handle@provider; anything else would silently produce a QR code
# that payment apps reject, and could smuggle extra query parameters in.
if [[ ! "$PAYEE" =~ ^[A-Za-z0-9._-]+@[A-Za-z0-9.-]+$ ]]; then
    echo "generate.sh: '$PAYEE' is not a UPI address (expected handle@provider)" >&2
    exit 2
fi

die() { echo "generate.sh: $*" >&2; exit 1; }

# ImageMagick 6 calls it convert, 7 calls it magick; some images ship a
# convert that is not ImageMagick at all.
if convert -version 2>/dev/null | grep -q ImageMagick; then
    IM=(convert)
elif magick -version 2>/dev/null | grep -q ImageMagick; then
    IM=(magick)
else
    die "ImageMagick not found (apt-get install imagemagick)"
fi
for tool in qrencode sox; do
    command -v "$tool" >/dev/null || die "$tool not found (apt-get install $tool)"
done
sox -h 2>/dev/null | grep -q 'AUDIO FILE FORMATS:.* mp3' \
    || die "sox cannot write mp3 (apt-get install libsox-fmt-mp3)"

# pyenv and virtualenvs shadow Debian's python3 without its fontTools.
PY=""
for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import fontTools' 2>/dev/null; then PY="$candidate"; break; fi
done
[[ -n "$PY" ]] || die "python3 with fontTools not found (apt-get install python3-fonttools)"

ROBOTO_DIR=/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
MATERIAL_DIR=/usr/share/fonts/truetype/material-design-icons-iconfont
MATERIAL_SCSS=/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss
DISPLAY_SRC=/usr/share/fonts/truetype/cabinsketch/CabinSketch-Bold.ttf
for f in "$ROBOTO_DIR/Roboto-Regular.ttf" "$MATERIAL_DIR/MaterialIcons-Regular.ttf" \
         "$MATERIAL_SCSS" "$DISPLAY_SRC"; do
    [[ -f "$f" ]] || die "missing $f (see the package list at the top of this script)"
done

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
GEOM=("$PY" "$ASSETS/tools/geom.py")

mkdir -p "$ASSETS/fonts" "$ASSETS/sounds" "$ASSETS/animations"

# Pinned output settings: no dates or other chunks that change per run, and
# JPEG quality high enough that gradients do not band.
save_png() {
    local out="$1"; shift
    "${IM[@]}" "$@" -strip -define png:exclude-chunks=date,time,tIME "PNG32:$out"
}
save_jpeg() {
    local out="$1"; shift
    "${IM[@]}" "$@" -strip -background black -alpha remove -alpha off \
        -sampling-factor 2x2 -quality "${JPEG_QUALITY:-88}" "JPEG:$out"
}

pkg_version() { dpkg-query -W -f '${Version}' "$1" 2>/dev/null || echo unknown; }

# ------------------------------------------------------------------ fonts --
# Fonts come first: the banners are lettered with the display face.
ROBOTO_RANGES="U+0000-024F,U+0370-03FF,U+0400-04FF,U+1E00-1EFF,U+2000-206F,U+20A0-20CF,U+2100-22FF,U+25A0-25FF,U+FFFD"
for style in Regular Medium Bold; do
    # Trimmed to Latin/Greek/Cyrillic, punctuation, currency (the rupee sign
    # lives there) and common symbols: a third of the size, and anything
    # rarer falls back to the system's fonts anyway.
    "$PY" -m fontTools.subset "$ROBOTO_DIR/Roboto-$style.ttf" \
        --unicodes="$ROBOTO_RANGES" --layout-features='*' --name-IDs='*' \
        --name-languages='*' --notdef-outline --no-recalc-timestamp \
        --output-file="$ASSETS/fonts/Roboto-$style.ttf"
done
{
    echo "Roboto Regular, Medium and Bold, from the Debian package fonts-roboto-unhinted"
    echo "($(pkg_version fonts-roboto-unhinted)), files $ROBOTO_DIR/Roboto-{Regular,Medium,Bold}.ttf."
    echo "Subset by assets/generate.sh to the ranges $ROBOTO_RANGES;"
    echo "glyph outlines and names are unchanged. Licensed under the Apache License 2.0."
    echo
    echo "---- /usr/share/doc/fonts-roboto-unhinted/copyright ----"
    cat /usr/share/doc/fonts-roboto-unhinted/copyright
    echo
    echo "---- /usr/share/common-licenses/Apache-2.0 ----"
    cat /usr/share/common-licenses/Apache-2.0
} > "$ASSETS/fonts/Roboto-LICENSE.txt"

cp "$MATERIAL_DIR/MaterialIcons-Regular.ttf" "$ASSETS/fonts/MaterialIcons-Regular.ttf"
# Debian ships the name -> codepoint table only as a SCSS map; turn it into
# the plain "name hex" lines the upstream codepoints file uses, dropping the
# few names whose glyph is not actually in the font.
"$PY" - "$MATERIAL_SCSS" "$MATERIAL_DIR/MaterialIcons-Regular.ttf" \
    > "$ASSETS/fonts/MaterialIcons-codepoints.txt" <<'PY'
import re
import sys
from fontTools.ttLib import TTFont

scss, ttf = sys.argv[1:3]
cmap = TTFont(ttf).getBestCmap()
entries = re.findall(r'^\s*"([^"]+)":\s*([0-9a-fA-F]{4,5}),?\s*$', open(scss).read(), re.M)
kept = [(n, c.lower()) for n, c in entries if int(c, 16) in cmap]
if len(kept) < 1000:
    sys.exit(f"only {len(kept)} icon codepoints found in {scss}")
sys.stdout.write("".join(f"{n} {c}\n" for n, c in kept))
PY
{
    echo "Material Icons, from the Debian package fonts-material-design-icons-iconfont"
    echo "($(pkg_version fonts-material-design-icons-iconfont)), file $MATERIAL_DIR/MaterialIcons-Regular.ttf,"
    echo "copied unchanged. MaterialIcons-codepoints.txt is extracted from $MATERIAL_SCSS"
    echo "(entries without a glyph in the font left out)."
    echo "Licensed under the Apache License 2.0."
    echo
    echo "---- /usr/share/doc/fonts-material-design-icons-iconfont/copyright ----"
    cat /usr/share/doc/fonts-material-design-icons-iconfont/copyright
    echo
    echo "---- /usr/share/common-licenses/Apache-2.0 ----"
    cat /usr/share/common-licenses/Apache-2.0
} > "$ASSETS/fonts/MaterialIcons-LICENSE.txt"

# The app's chunky display face. Cabin Sketch Bold is renamed, which its
# licence requires anyway: "Cabin Sketch" is a Reserved Font Name, so a
# modified copy must not present itself under it.
"$PY" - "$DISPLAY_SRC" "$ASSETS/fonts/RubikDirt.ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont

src, dst = sys.argv[1:3]
font = TTFont(src, recalcTimestamp=False)
name = font["name"]
version = font["head"].fontRevision
replaced = {1: "RubikDirt", 2: "Regular", 3: f"{version:.3f};RubikDirt-Regular",
            4: "RubikDirt Regular", 6: "RubikDirt-Regular",
            16: "RubikDirt", 17: "Regular"}
name.names = [r for r in name.names if r.nameID not in replaced and r.nameID not in (18, 21, 22)]
for nid, text in replaced.items():
    name.setName(text, nid, 3, 1, 0x409)
    name.setName(text, nid, 1, 0, 0)
# The family has a single, regular face: clear the bold flags so toolkits
# do not look for a separate regular file or skip synthetic emboldening.
os2 = font["OS/2"]
os2.usWeightClass = 400
os2.fsSelection = (os2.fsSelection & ~0b100001) | 0b1000000
font["head"].macStyle &= ~0b1
font.save(dst)
PY
{
    echo "RubikDirt.ttf is Cabin Sketch Bold, from the Debian package fonts-cabinsketch"
    echo "($(pkg_version fonts-cabinsketch)), file $DISPLAY_SRC."
    echo "Renamed by assets/generate.sh: family \"RubikDirt\", style \"Regular\" (name IDs"
    echo "1, 2, 3, 4, 6, 16, 17), weight class 400; outlines unchanged. The SIL Open Font"
    echo "License 1.1 below still applies; the renaming keeps the Reserved Font Names"
    echo "\"Cabin\" and \"Cabin Sketch\" off this modified version."
    echo
    echo "---- /usr/share/doc/fonts-cabinsketch/copyright ----"
    cat /usr/share/doc/fonts-cabinsketch/copyright
} > "$ASSETS/fonts/RubikDirt-LICENSE.txt"

DIRT="$ASSETS/fonts/RubikDirt.ttf"
BOLD="$ROBOTO_DIR/Roboto-Bold.ttf"
MEDIUM="$ROBOTO_DIR/Roboto-Medium.ttf"

# --------------------------------------------------------------- airplane --
# Drawn in white and greys only: the app tints it, so the shading survives
# as darker tones of whatever colour it is tinted with.
PLANE_MVG="$(cat <<'MVG'
stroke none
fill '#d4d4d4'
path 'M 60,128 C 52,122 52,114 62,112 L 100,114 L 96,126 Z'
fill '#ffffff'
path 'M 34,104 L 20,52 C 19,45 24,42 31,44 L 46,48 C 52,50 56,55 60,60 L 98,104 Z'
path 'M 30,110 C 30,100 36,98 46,100 L 110,104 C 150,98 210,94 250,102 C 272,107 284,116 285,128 C 284,140 272,148 250,152 C 200,160 130,158 90,150 L 44,136 C 34,132 30,122 30,110 Z'
fill '#c8c8c8'
path 'M 170,100 C 176,78 200,72 222,80 C 232,84 240,92 244,101 C 222,96 196,95 170,100 Z'
fill '#e6e6e6'
path 'M 128,132 C 160,126 200,126 226,132 C 232,134 232,140 226,143 L 150,178 C 138,183 124,180 122,170 L 120,142 C 120,136 122,133 128,132 Z'
fill '#d4d4d4'
path 'M 22,118 C 18,112 22,106 30,107 L 96,112 C 100,112 101,120 96,121 L 30,125 C 26,125 23,122 22,118 Z'
fill '#bdbdbd'
path 'M 282,112 C 294,114 300,120 300,128 C 300,136 294,142 282,144 C 286,134 286,122 282,112 Z'
fill '#e0e0e0'
path 'M 300,56 C 308,56 310,80 308,128 C 310,176 308,200 300,200 C 292,200 292,176 294,128 C 292,80 292,56 300,56 Z'
MVG
)"
save_png "$ASSETS/airplane.png" -size 320x240 xc:none -draw "$PLANE_MVG"

# A red copy for the pictures that show the plane.
"${IM[@]}" "$ASSETS/airplane.png" +level-colors black,'#e3242b' "$WORK/plane_red.miff"

# ------------------------------------------------------------------- logo --
# A neon die face with a Z on it: pink-to-purple frame, cyan Z, two pips.
Z_MVG="path 'M 80,72 L 178,72 L 178,94 L 114,164 L 178,164 L 178,186 L 78,186 L 78,164 L 142,94 L 80,94 Z'"
"${IM[@]}" -size 256x256 xc:none -fill white -draw "roundrectangle 30,30 226,226 44,44" "$WORK/face.miff"
"${IM[@]}" -size 256x256 xc:none -fill none -stroke white -strokewidth 10 \
    -draw "roundrectangle 30,30 226,226 44,44" "$WORK/frame_mask.miff"
"${IM[@]}" -size 256x256 xc:none -fill white -draw "$Z_MVG" "$WORK/z_mask.miff"
"${IM[@]}" -size 256x256 -define gradient:angle=135 gradient:'#ff3cac'-'#784ba0' "$WORK/frame_grad.miff"
"${IM[@]}" -size 256x256 -define gradient:angle=180 gradient:'#7df9ff'-'#2b86c5' "$WORK/z_grad.miff"
"${IM[@]}" -size 256x256 -define gradient:angle=180 gradient:'#2a0d4a'-'#12061f' "$WORK/face_grad.miff"
"${IM[@]}" "$WORK/frame_grad.miff" -alpha set "$WORK/frame_mask.miff" -compose DstIn -composite "$WORK/frame.miff"
"${IM[@]}" "$WORK/z_grad.miff" -alpha set "$WORK/z_mask.miff" -compose DstIn -composite "$WORK/z.miff"
"${IM[@]}" "$WORK/face_grad.miff" -alpha set "$WORK/face.miff" -compose DstIn -composite "$WORK/face_fill.miff"
save_png "$ASSETS/logo.png" -size 256x256 xc:none \
    \( "$WORK/frame_mask.miff" +level-colors black,'#ff3cac' -channel RGBA -blur 0x9 -channel A -evaluate multiply 1.8 +channel \) -composite \
    "$WORK/face_fill.miff" -composite \
    \( "$WORK/z_mask.miff" +level-colors black,'#00e5ff' -channel RGBA -blur 0x7 +channel \) -composite \
    "$WORK/frame.miff" -composite "$WORK/z.miff" -composite \
    -fill '#ff3cac' -draw "circle 99,116 99,125" -draw "circle 157,142 157,151" \
    -fill '#ffd1ec' -draw "circle 97,113 97,116" -draw "circle 155,139 155,142"

# The Windows program's icon (resource 101): the emblem at 48 x 48.
"${IM[@]}" "$ASSETS/logo.png" -resize 48x48 -strip "ICO:$ASSETS/../host/windows/resources/zorvanta.ico"

# ----------------------------------------------------------------- avatar --
"${IM[@]}" -size 128x128 xc:none -fill white -draw "circle 64,64 64,0" "$WORK/avatar_mask.miff"
"${IM[@]}" -size 128x128 gradient:'#cfd8dc'-'#b0bec5' \
    -fill '#eceff1' -draw "circle 64,50 64,27" -draw "ellipse 64,122 44,38 0,360" \
    "$WORK/avatar_fill.miff"
save_png "$ASSETS/default_avatar.png" "$WORK/avatar_fill.miff" -alpha set "$WORK/avatar_mask.miff" \
    -compose DstIn -composite

# --------------------------------------------------------- wallet pattern --
# Faint diagonal lines broken around coins; white on transparent so it can sit
# on any card colour. The app decides the final strength, this is a base.
"${IM[@]}" -size 256x256 xc:none -draw "$("${GEOM[@]}" pattern-lines 256 32)" "$WORK/lines.miff"
"${IM[@]}" -size 256x256 xc:none -draw "$("${GEOM[@]}" pattern-holes 256)" "$WORK/holes.miff"
"${IM[@]}" -size 256x256 xc:none -draw "$("${GEOM[@]}" pattern-coins 256 "$BOLD")" "$WORK/coins.miff"
save_png "$ASSETS/wallet_pattern.png" \
    \( "$WORK/lines.miff" "$WORK/holes.miff" -compose DstOut -composite \
       -channel A -evaluate multiply 0.10 +channel \) \
    \( "$WORK/coins.miff" -channel A -evaluate multiply 0.22 +channel \) \
    -compose Over -composite

# --------------------------------------------------------------- skyline --
# JPEG has no alpha: light sky, dark buildings, for the app to blend.
JPEG_QUALITY=92 save_jpeg "$ASSETS/silhoutte.jfif" \
    -size 1280x120 gradient:'#f7f7f7'-'#dcdcdc' -draw "$("${GEOM[@]}" skyline 1280 120 1987)"

# ------------------------------------------------------------ game cards --
# Aviator: dusk sky, the rising multiplier curve, and the plane riding it.
CURVE=(0 372 200 366 330 310 392 196)
save_jpeg "$ASSETS/aviator.jpeg" \
    -size 600x400 gradient:'#0d1547'-'#c2416b' \
    \( -size 600x400 xc:none -draw "$("${GEOM[@]}" rays 0 400 18 900 '#ffffff')" \
       -channel A -evaluate multiply 0.06 +channel \) -composite \
    -fill '#ffffff' -draw "fill-opacity 0.7 circle 470,62 471,62 circle 90,80 91,80 circle 300,40 301,40 circle 540,150 541,150 circle 200,130 201,130" \
    -fill '#e3242b' -stroke none -draw "fill-opacity 0.28 $("${GEOM[@]}" under "${CURVE[@]}" 400)" \
    -fill '#ff3b47' -draw "$("${GEOM[@]}" ribbon "${CURVE[@]}" 6)" \
    \( "$WORK/plane_red.miff" -background none -rotate -28 -resize 56% \) \
    -geometry +352+98 -compose Over -composite

# Spin: a prize wheel with a pointer on a purple stage.
WHEEL_COLOURS="#ff4d6d,#ffbe0b,#3a86ff,#06d6a0,#8338ec,#fb5607,#00b4d8,#ef476f"
save_jpeg "$ASSETS/spin.jpeg" \
    -size 600x400 radial-gradient:'#4b1d7a'-'#14051f' \
    \( -size 600x400 xc:none -draw "$("${GEOM[@]}" wheel 300 212 160 8 "$BOLD" "x2,x5,x1,x10,x3,x20,x1,x50" "$WHEEL_COLOURS")" \
       \( +clone -channel RGBA -blur 0x10 -channel A -evaluate multiply 0.6 +channel -fill '#ffbe0b' -colorize 100 \) \
       +swap -composite \) -composite \
    -draw "$("${GEOM[@]}" pointer 300 52 34)"

# Wingo: number balls, shaded with one highlight sprite.
"${IM[@]}" -size 92x92 radial-gradient:'#ffffff'-'#000000' -gamma 0.8 \
    \( -size 92x92 xc:black -fill white -draw "circle 46,46 46,0" \) \
    -alpha off -compose CopyOpacity -composite "$WORK/ball_shade.miff"
SHADE_ARGS=()
while read -r bx by; do
    SHADE_ARGS+=("$WORK/ball_shade.miff" -geometry "+$((bx - 46))+$((by - 46))" -compose SoftLight -composite)
done < <("${GEOM[@]}" ball-centres)
save_jpeg "$ASSETS/wingo.jpeg" \
    -size 600x400 gradient:'#123456'-'#07121f' \
    -fill '#000000' -draw "fill-opacity 0.35 $("${GEOM[@]}" ball-centres | awk '{printf "ellipse %d,%d 40,9 0,360 ", $1, $2 + 52}')" \
    -draw "$("${GEOM[@]}" balls)" \
    "${SHADE_ARGS[@]}" -compose Over \
    -fill '#ffffff' -draw "fill-opacity 0.55 $("${GEOM[@]}" ball-centres | awk '{printf "ellipse %d,%d 13,8 -35,325 ", $1 - 17, $2 - 22}')" \
    -draw "$("${GEOM[@]}" ball-digits "$BOLD")"

# Color: four glossy colour blocks.
BLOCKS=""
i=0
for colour in '#e5383b' '#2fbf71' '#9b5de5' '#3a86ff'; do
    x=$((96 + (i % 2) * 212)); y=$((38 + (i / 2) * 170))
    BLOCKS+="fill '#000000' fill-opacity 0.35 roundrectangle $((x + 6)),$((y + 10)) $((x + 202)),$((y + 160)) 22,22 "
    BLOCKS+="fill '$colour' fill-opacity 1 roundrectangle $x,$y $((x + 196)),$((y + 150)) 22,22 "
    BLOCKS+="fill '#ffffff' fill-opacity 0.22 roundrectangle $((x + 10)),$((y + 8)) $((x + 186)),$((y + 62)) 16,16 "
    i=$((i + 1))
done
save_jpeg "$ASSETS/color.jpeg" -size 600x400 gradient:'#1b1f3b'-'#0b0d1a' -draw "$BLOCKS"

# ---------------------------------------------------------------- banners --
# Lettering with a neon glow: blurred coloured copy under a crisp fill.
neon_text() {  # font size x y text fill glow
    printf '%s\n' \( -size 1280x400 xc:none -font "$1" -pointsize "$2" -fill "$6" \
        -annotate "+$3+$4" "$5" -channel RGBA -blur 0x14 +channel \) -composite \
        -font "$1" -pointsize "$2" -fill "$6" -annotate "+$3+$4" "$5" \
        -fill "$7" -annotate "+$(($3 - 3))+$(($4 - 3))" "$5"
}
# The home slider shows a 200 high band across the middle of these 400 high pictures
# (y 100 to 300 in a window 1280 wide) and writes its title over the band's lower left
# corner (from y 249 down): headline and caption stay between y 110 and 245.
mapfile -t TEXT1 < <(neon_text "$DIRT" 130 70 200 'PLAY & WIN' '#ff3cac' '#ffffff')
mapfile -t TEXT2 < <(neon_text "$DIRT" 120 70 196 'FLY HIGH' '#ff3b47' '#ffffff')
mapfile -t TEXT3 < <(neon_text "$DIRT" 130 70 200 'SPIN & WIN' '#ffbe0b' '#fffbe6')

# 1: neon casino night - chips, dice and a glowing headline.
CHIPS=""
for c in "930,110,52,#ff3cac" "1180,300,64,#7df9ff" "1040,330,40,#ffbe0b" "1230,70,34,#9b5de5" "600,360,30,#7df9ff"; do
    IFS=, read -r cx cy r col <<<"$c"
    CHIPS+="fill '$col' stroke none circle $cx,$cy $((cx + r)),$cy "
    CHIPS+="fill none stroke '#ffffff' stroke-width $((r / 5)) stroke-dasharray $((r / 3)),$((r / 3)) circle $cx,$cy $((cx + r * 8 / 10)),$cy "
    CHIPS+="fill '#ffffff' fill-opacity 0.25 stroke none circle $cx,$cy $((cx + r / 2)),$cy fill-opacity 1 stroke-dasharray none "
done
DICE="push graphic-context translate 1060,190 rotate 18 fill '#ffffff' stroke '#ff3cac' stroke-width 4 roundrectangle -58,-58 58,58 18,18 stroke none fill '#1b0933' circle -28,-28 -28,-16 circle 28,28 28,40 circle 0,0 0,12 circle 28,-28 28,-16 circle -28,28 -28,40 pop graphic-context "
DICE+="push graphic-context translate 860,270 rotate -14 fill '#ffffff' stroke '#7df9ff' stroke-width 4 roundrectangle -44,-44 44,44 14,14 stroke none fill '#1b0933' circle -20,-20 -20,-11 circle 20,20 20,29 pop graphic-context"
save_jpeg "$ASSETS/image1.jpeg" \
    -size 1280x400 radial-gradient:'#4a0f6e'-'#0c0318' \
    \( -size 1280x400 xc:none -draw "$("${GEOM[@]}" rays 1000 200 24 1400 '#ff3cac')" \
       -channel A -evaluate multiply 0.07 +channel \) -composite \
    \( -size 1280x400 xc:none -draw "$CHIPS $DICE" \
       \( +clone -channel RGBA -blur 0x12 +channel \) +swap -composite \) -composite \
    "${TEXT1[@]}" \
    -font "$MEDIUM" -pointsize 30 -fill '#7df9ff' -annotate +76+238 'Neon nights. Big rewards.'

# 2: sky at sunset with the plane climbing on its multiplier curve.
SKY_CURVE=(0 390 420 384 760 320 930 150)
save_jpeg "$ASSETS/image2.jpeg" \
    -size 1280x400 gradient:'#16307a'-'#f7976a' \
    -fill '#fff3c4' -draw "fill-opacity 0.85 circle 1130,300 1130,250" \
    \( -size 1280x400 xc:none -fill white \
       -draw "ellipse 230,320 150,26 0,360 ellipse 320,300 90,30 0,360 ellipse 700,110 120,20 0,360 ellipse 770,96 70,24 0,360 ellipse 1150,150 110,18 0,360" \
       -channel RGBA -blur 0x6 -channel A -evaluate multiply 0.55 +channel \) -composite \
    -fill '#e3242b' -stroke none -draw "fill-opacity 0.25 $("${GEOM[@]}" under "${SKY_CURVE[@]}" 400)" \
    -fill '#ff3b47' -draw "$("${GEOM[@]}" ribbon "${SKY_CURVE[@]}" 7)" \
    \( "$WORK/plane_red.miff" -background none -rotate -30 -resize 85% \) \
    -geometry +862+8 -compose Over -composite \
    "${TEXT2[@]}" \
    -font "$MEDIUM" -pointsize 30 -fill '#ffffff' -annotate +76+238 'Cash out before it flies away.'

# 3: a prize wheel with motion swooshes, half off the right edge.
SWOOSH=""
for a in "200 250 10" "280 330 14" "20 70 10" "100 150 14"; do
    # shellcheck disable=SC2086 # three numbers: start angle, end angle, width
    set -- $a
    SWOOSH+="$("${GEOM[@]}" arc 1030 205 212 "$1" "$2" "$3") "
done
save_jpeg "$ASSETS/image3.jpeg" \
    -size 1280x400 -define gradient:angle=120 gradient:'#0f2027'-'#2c5364' \
    \( -size 1280x400 xc:none -draw "$("${GEOM[@]}" rays 1030 205 16 1200 '#ffffff' 0.1)" \
       -channel A -evaluate multiply 0.05 +channel \) -composite \
    \( -size 1280x400 xc:none -fill '#ffffff' -draw "$SWOOSH" -channel A -evaluate multiply 0.45 +channel \) -composite \
    \( -size 1280x400 xc:none -draw "$("${GEOM[@]}" wheel 1030 205 175 12 "$BOLD" "x2,x5,x1,x10,x3,x20,x1,x50,x2,x5,x3,x100" "$WHEEL_COLOURS,#ffd166,#118ab2,#ff006e,#8ac926")" \
       \( +clone -channel RGBA -blur 0x14 -channel A -evaluate multiply 0.7 +channel -fill '#ffbe0b' -colorize 100 \) \
       +swap -composite \) -composite \
    -draw "$("${GEOM[@]}" pointer 1030 30 34)" \
    "${TEXT3[@]}" \
    -font "$MEDIUM" -pointsize 30 -fill '#ffffff' -annotate +76+238 'Every spin is a new chance.'

# --------------------------------------------------------------------- QR --
# Whole-pixel modules (no resampling blur), centred on a white square; the
# extra margin only widens the quiet zone.
UPI_URL="upi://pay?pa=${PAYEE}&pn=Zorvanta&cu=INR"
qrencode -t PNG -l M -s 1 -m 4 -o "$WORK/qr.miff" "$UPI_URL"
QR_SIDE=$("${IM[@]}" "$WORK/qr.miff" -format '%w' info:)
SCALE=$((600 / QR_SIDE))
JPEG_QUALITY=95 save_jpeg "$ASSETS/qr_second.jpeg" "$WORK/qr.miff" -filter point \
    -resize "$((QR_SIDE * SCALE))x" -background white -gravity center -extent 600x600 \
    -colorspace gray -type grayscale

# ------------------------------------------------------------------ sound --
# A ratchet running down: one short click (noise burst plus a woody tone),
# repeated with gaps that widen as the wheel decelerates, softer at the end.
sox -R -n -r 44100 -c 1 "$WORK/click_a.wav" synth 0.022 noise gain -6 highpass 1800 lowpass 7000 \
    fade q 0.0005 0.022 0.02 gain -4
sox -R -n -r 44100 -c 1 "$WORK/click_b.wav" synth 0.022 sine 1750 fade q 0.0005 0.022 0.021 gain -9
sox -R -m "$WORK/click_a.wav" "$WORK/click_b.wav" "$WORK/tick.wav" norm -1
mapfile -t GAPS < <("${GEOM[@]}" ticks 30 2.8)
CLIPS=()
n=0
for gap in "${GAPS[@]}"; do
    vol=$(awk -v k="$n" -v c="${#GAPS[@]}" 'BEGIN { printf "%.3f", 1 - 0.45 * k / c }')
    pitch=$(( n % 2 ? -60 : 0 ))
    sox -R "$WORK/tick.wav" "$WORK/clip_$n.wav" pitch "$pitch" vol "$vol" \
        pad 0 "$(awk -v g="$gap" 'BEGIN { printf "%.4f", g - 0.022 }')"
    CLIPS+=("$WORK/clip_$n.wav")
    n=$((n + 1))
done
sox -R "${CLIPS[@]}" "$WORK/ticks.wav"
sox -R "$WORK/ticks.wav" -C 128 "$ASSETS/sounds/spin.mp3" norm -1 pad 0 0.15

# -------------------------------------------------------------- animation --
"${GEOM[@]}" lottie > "$ASSETS/animations/winner.json"

echo "assets regenerated in $ASSETS (UPI payee: $PAYEE)"
