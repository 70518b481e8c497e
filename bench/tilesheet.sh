#!/bin/sh
# Times tilesheet on 1 MiB of tiles (65536 random tiles, 32 across: a
# picture of 256 x 16384 pixels): export against ImageMagick's convert
# turning the same picture from raw grey bytes into a PNG, import against
# convert turning the PNG into raw grey bytes, and export against gzip -6 of
# the picture's raw pixel rows (2 bits a pixel, as the PNG holds them), since
# deflate is the floor; measures tilesheet's peak memory at that size.
# Usage: bench/tilesheet.sh [tilesheet binary]
#   (default below build/default; needs hyperfine, GNU time and ImageMagick)
set -eu

. "$(dirname "$0")/lib.sh"
bench_setup tilesheet/tilesheet "${1:-}"
convert=${CONVERT:-convert}
command -v "$convert" >/dev/null || { echo "$0 needs ImageMagick's convert (Debian package imagemagick)" >&2; exit 1; }
# convert's threads otherwise spend seconds of system time on such a picture.
export MAGICK_THREAD_LIMIT=1
# Debian's policy for ImageMagick refuses pictures of more than 16000 rows;
# a policy of this directory's lets the benchmark's 16384 through.
mkdir policy
printf '<policymap>\n  <policy domain="resource" name="height" value="32KP"/>\n</policymap>\n' >policy/policy.xml
export MAGICK_CONFIGURE_PATH=$work/policy

head -c 1048576 /dev/urandom >tiles.chr
"$bin" export tiles.chr sheet.png --width 32 >/dev/null
"$bin" import sheet.png check.chr >/dev/null
cmp -s tiles.chr check.chr || { echo "the imported tiles differ from the exported ones" >&2; exit 1; }
"$convert" sheet.png -depth 8 gray:sheet.gray
"$convert" sheet.png -depth 2 gray:rows.raw
[ "$(wc -c <sheet.gray)" -eq 4194304 ] || { echo "convert gave $(wc -c <sheet.gray) grey bytes" >&2; exit 1; }
[ "$(wc -c <rows.raw)" -eq 1048576 ] || { echo "convert gave $(wc -c <rows.raw) bytes of rows" >&2; exit 1; }
echo "picture: 256 x 16384 pixels, $(wc -c <sheet.png) bytes of PNG"

hyperfine --warmup 2 --min-runs 10 --export-csv export.csv \
    -n export "'$bin' export tiles.chr out.png --width 32" \
    -n 'convert gray to PNG' "'$convert' -size 256x16384 -depth 8 gray:sheet.gray im.png" \
    -n 'gzip -6' 'gzip -6 -c rows.raw >rows.gz'
hyperfine --warmup 2 --min-runs 10 --export-csv import.csv \
    --prepare 'rm -f out.chr' -n import "'$bin' import sheet.png out.chr" \
    -n 'convert PNG to gray' "'$convert' sheet.png -depth 8 gray:im.gray"

export_ratio=$(bench_ratio export.csv export 'convert gray to PNG')
gzip_ratio=$(bench_ratio export.csv export 'gzip -6')
import_ratio=$(bench_ratio import.csv import 'convert PNG to gray')
peak_export=$(bench_peak "$bin" export tiles.chr peak.png --width 32)
rm -f peak.chr
peak_import=$(bench_peak "$bin" import sheet.png peak.chr)

echo "time ratio export / convert gray to PNG: $export_ratio (goal <= 0.5)"
echo "time ratio import / convert PNG to gray: $import_ratio (goal <= 0.5)"
echo "time ratio export / gzip -6 of the rows: $gzip_ratio (goal <= 1.5)"
echo "peak memory at 1 MiB of tiles: export $peak_export KiB, import $peak_import KiB (goal <= 8192 KiB)"
