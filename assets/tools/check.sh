#!/usr/bin/env bash
# Checks the generated assets the way the app will use them: pictures have
# the expected size, alpha and actual content; the QR code decodes to the
# payment link; the sound is a 2-3 s mp3; the fonts carry the names and
# glyphs the app asks for; the animation loads and draws in rlottie.
#
#   assets/tools/check.sh [UPI_PAYEE]     (payee the QR code should carry)
#
# zbar-tools (zbarimg) is optional; without it the QR code is not decoded.
set -euo pipefail

ASSETS="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PAYEE="${1:-zorvanta@upi}"
passed=0
failed=0
ok() { passed=$((passed + 1)); }
bad() { failed=$((failed + 1)); echo "FAIL: $*" >&2; }

IM=convert
convert -version 2>/dev/null | grep -q ImageMagick || IM=magick
PY=python3
python3 -c 'import fontTools' 2>/dev/null || PY=/usr/bin/python3

# name  format  width height  alpha(yes: corners must be transparent)
while read -r file fmt w h alpha; do
    path="$ASSETS/$file"
    if [[ ! -s "$path" ]]; then bad "$file missing or empty"; continue; fi
    read -r got_fmt got_w got_h sd corner < <("$IM" "$path" -format \
        '%m %w %h %[fx:standard_deviation] %[fx:p{0,0}.a+p{w-1,0}.a+p{0,h-1}.a+p{w-1,h-1}.a]\n' info:)
    problems=()
    [[ "$got_fmt" == "$fmt" ]] || problems+=("format $got_fmt, expected $fmt")
    [[ "$got_w" == "$w" && "$got_h" == "$h" ]] || problems+=("size ${got_w}x$got_h, expected ${w}x$h")
    # a blank or single-colour picture has (almost) no spread in its values
    awk -v s="$sd" 'BEGIN { exit !(s > 0.03) }' || problems+=("looks blank (std dev $sd)")
    if [[ "$alpha" == yes ]]; then
        awk -v c="$corner" 'BEGIN { exit !(c == 0) }' || problems+=("corners not transparent")
    fi
    if ((${#problems[@]})); then bad "$file: ${problems[*]}"; else ok; fi
done <<'LIST'
logo.png              PNG  256  256  yes
airplane.png          PNG  320  240  yes
default_avatar.png    PNG  128  128  yes
wallet_pattern.png    PNG  256  256  no
image1.jpeg           JPEG 1280 400  no
image2.jpeg           JPEG 1280 400  no
image3.jpeg           JPEG 1280 400  no
aviator.jpeg          JPEG 600  400  no
spin.jpeg             JPEG 600  400  no
wingo.jpeg            JPEG 600  400  no
color.jpeg            JPEG 600  400  no
silhoutte.jfif        JPEG 1280 120  no
qr_second.jpeg        JPEG 600  600  no
LIST

# The tile must wrap: its left and right (top and bottom) edge columns
# should differ no more than two neighbouring interior columns do.
seam=$("$IM" "$ASSETS/wallet_pattern.png" -alpha extract \
    \( -clone 0 -crop 1x256+255+0 \) \( -clone 0 -crop 1x256+0+0 \) \
    -delete 0 -compose difference -composite -format '%[fx:mean]' info:)
inner=$("$IM" "$ASSETS/wallet_pattern.png" -alpha extract \
    \( -clone 0 -crop 1x256+127+0 \) \( -clone 0 -crop 1x256+128+0 \) \
    -delete 0 -compose difference -composite -format '%[fx:mean]' info:)
if awk -v s="$seam" -v i="$inner" 'BEGIN { exit !(s <= i * 1.5 + 0.01) }'; then ok; else
    bad "wallet_pattern.png: seam at the wrap ($seam vs $inner inside)"; fi

if command -v zbarimg >/dev/null; then
    want="upi://pay?pa=${PAYEE}&pn=Zorvanta&cu=INR"
    for scale in 100 34; do  # also at roughly phone-screen size
        got=$("$IM" "$ASSETS/qr_second.jpeg" -resize "$scale%" png:- | zbarimg -q --raw - 2>/dev/null || true)
        if [[ "$got" == "$want" ]]; then ok; else bad "qr_second.jpeg at $scale% decodes to '$got', expected '$want'"; fi
    done
else
    echo "note: zbarimg not installed, QR code not decoded"
fi

mp3_type=$(soxi -t "$ASSETS/sounds/spin.mp3" 2>/dev/null || true)
mp3_len=$(soxi -D "$ASSETS/sounds/spin.mp3" 2>/dev/null || echo 0)
if [[ "$mp3_type" == mp3 ]] && awk -v d="$mp3_len" 'BEGIN { exit !(d >= 2 && d <= 3) }'; then ok; else
    bad "sounds/spin.mp3: type '$mp3_type', ${mp3_len}s (want mp3, 2-3 s)"; fi

family=$(fc-scan --format '%{family}\n' "$ASSETS/fonts/RubikDirt.ttf" | head -1)
if [[ "$family" == RubikDirt ]]; then ok; else bad "RubikDirt.ttf family is '$family'"; fi

if "$PY" - "$ASSETS/fonts" <<'PY'; then ok; else bad "font glyph checks"; fi
import sys
from fontTools.ttLib import TTFont

d = sys.argv[1]
errors = []
for style in ("Regular", "Medium", "Bold"):
    cmap = TTFont(f"{d}/Roboto-{style}.ttf").getBestCmap()
    missing = [hex(c) for c in (0x20B9, 0x41, 0x61, 0x30, 0x2022, 0x20AC) if c not in cmap]
    if missing:
        errors.append(f"Roboto-{style} lacks {missing}")
dirt = TTFont(f"{d}/RubikDirt.ttf").getBestCmap()
if any(ord(ch) not in dirt for ch in "0123456789.xX,ABCZabcz"):
    errors.append("RubikDirt lacks basic Latin/digits")
icons = TTFont(f"{d}/MaterialIcons-Regular.ttf").getBestCmap()
lines = open(f"{d}/MaterialIcons-codepoints.txt").read().split("\n")[:-1]
pairs = dict(line.split(" ") for line in lines)
if len(pairs) < 1000 or any(int(c, 16) not in icons for c in pairs.values()):
    errors.append("codepoints file empty or pointing outside the icon font")
for name in ("home", "account_balance_wallet", "casino", "person"):
    if name not in pairs:
        errors.append(f"no icon named {name}")
for e in errors:
    print(e, file=sys.stderr)
sys.exit(1 if errors else 0)
PY

# Lottie: build the rlottie probe out of tree and render a few frames.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2046 # pkg-config output is a list of flags
if g++ -std=c++20 -fPIC -O1 "$ASSETS/tools/lottie_check.cpp" -o "$tmp/lottie_check" \
        $(pkg-config --cflags --libs rlottie Qt6Gui) 2>"$tmp/build.log"; then
    out=$("$tmp/lottie_check" "$ASSETS/animations/winner.json" "$tmp/f" 0 30 59 || true)
    if grep -q '^frames=60 fps=30.00 .* size=200x200$' <<<"$out" \
        && grep -q '^frame 0: 0.0%' <<<"$out" \
        && grep -Eq '^frame 30: ([1-9][0-9]|[1-9])\.' <<<"$out"; then ok; else
        bad "winner.json: $out"; fi
else
    bad "lottie_check did not build: $(head -5 "$tmp/build.log")"
fi

total=$(du -cb "$ASSETS" --exclude=tools | tail -1 | cut -f1)
if ((total < 2 * 1024 * 1024)); then ok; else bad "assets take $total bytes (limit 2 MiB)"; fi

echo "assets check: $passed passed, $failed failed"
((failed == 0))
