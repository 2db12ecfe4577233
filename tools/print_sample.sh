#!/usr/bin/env bash
# Prints the sample document through the driver into a file.
set -euo pipefail
build=$1
out=$2
host="$build/bin/pxlprint"
if [ ! -x "$host" ]; then
  echo "printing is not there yet: the print host has not been built (the renderer cannot print a job yet)."
  exit 0
fi
mkdir -p "$(dirname "$out")"
"$host" --document data/samples/sample.doc --output "$out"

# The page-layout samples: a layout is a whole document's setting, so each
# is a document of its own, printed beside the sample.
for layout in data/samples/layout-*.doc; do
  name=$(basename "$layout" .doc)
  "$host" --document "$layout" --output "$(dirname "$out")/$name.pxl"
done
