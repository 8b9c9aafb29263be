#!/usr/bin/env bash
# Regenerates the demo's media: four short videos (320x180 test pattern with a tone,
# H.264/AAC) and two small PNG advertisement pictures. The files are kept in the
# repository, so the demo does not need this script; run it only to change them.
set -euo pipefail

here=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
media="$here/media"
adverts="$here/adverts"
mkdir -p -- "$media" "$adverts"

# name  pattern  tone(Hz)  seconds
clips=(
    "demo-a.mp4 testsrc 440 3"
    "demo-b.mp4 smptebars 523 3"
    "group-1.mp4 testsrc2 659 2"
    "group-2.mp4 rgbtestsrc 784 2"
)

for clip in "${clips[@]}"; do
    read -r name pattern tone seconds <<<"$clip"
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i "${pattern}=size=320x180:rate=15:duration=${seconds}" \
        -f lavfi -i "sine=frequency=${tone}:sample_rate=22050:duration=${seconds}" \
        -c:v libx264 -preset veryslow -crf 36 -pix_fmt yuv420p \
        -c:a aac -b:a 24k -ac 1 \
        -shortest -map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact \
        -movflags +faststart \
        "$media/$name"
done

# name  background  label
pictures=(
    "advert-1.png #1d4e89 ORVIX-1"
    "advert-2.png #2a9d8f ORVIX-2"
)

# ImageMagick's default font may be missing; without any font the label is left out.
font=$(fc-match -f '%{file}' 'DejaVu Sans:bold' 2>/dev/null || true)

for picture in "${pictures[@]}"; do
    read -r name colour label <<<"$picture"
    text=()
    if [ -n "$font" ] && [ -f "$font" ]; then
        text=(-font "$font" -fill white -pointsize 28 -gravity center -annotate +0+0 "$label")
    fi
    convert -size 480x60 "xc:${colour}" \
        -fill white -stroke none -draw "rectangle 8,8 52,52" \
        "${text[@]}" \
        -strip -define png:compression-level=9 \
        "$adverts/$name"
done

ls -l -- "$media" "$adverts"
