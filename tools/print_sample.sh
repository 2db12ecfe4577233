#!/usr/bin/env bash
# Prints the sample documents through the driver into files: the sample job
# into the file given, and the colour swatches beside it, matched once by a
# white point and gamma preset and once by an ICC profile.
set -euo pipefail
build=$1
out=$2
host="$build/bin/pxlprint"
if [ ! -x "$host" ]; then
  echo "printing is not there yet: the print host has not been built."
  exit 1
fi
dir=$(dirname "$out")
mkdir -p "$dir"
"$host" --document data/samples/sample.doc --output "$out"
"$host" --document data/samples/colour.doc --output "$dir/colour-preset.pxl" \
  --colormatch preset --whitepoint 5000 --gamma 1.8
profile=/usr/share/color/icc/sRGB.icc
[ -r "$profile" ] || profile=$(find /usr/share/color/icc -name 'sRGB*.icc' | head -n 1)
"$host" --document data/samples/colour.doc --output "$dir/colour-profile.pxl" \
  --colormatch profile --profile "$profile" --imageprofile same

# The page-layout samples: a layout is a whole document's setting, so each
# is a document of its own, printed beside the sample.
for layout in data/samples/layout-*.doc; do
  name=$(basename "$layout" .doc)
  "$host" --document "$layout" --output "$(dirname "$out")/$name.pxl"
done

# The printer-font sample: TrueType handling is a whole job's setting, so it
# is a document of its own too.
"$host" --document data/samples/fonts.doc --output "$dir/fonts.pxl"

# The watermark sample: a stored watermark is the whole job's setting.
"$host" --document data/samples/watermark.doc --output "$dir/watermark.pxl"
