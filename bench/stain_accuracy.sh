#!/usr/bin/env bash
# How right the stain measurement is, condition by condition, on pictures drawn with known truth
# (bench/stain_truth.py), beside scikit-image's reference pipeline on the same pictures: the table
# of recall, precision, right tiers, positive share and H-score errors, and a goal line for each
# (bench/stain_accuracy.py). Three seeds per condition, one in a quick run.
# Usage: stain_accuracy.sh PATH/TO/tintara-batch
set -euo pipefail
export LC_ALL=C
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if ! /usr/bin/python3 -c 'import numpy, scipy, skimage, PIL' 2>/dev/null; then
  echo "NOT MEASURED | 8 | stain accuracy against drawn truth | needs python3-skimage and python3-pil"
  exit 0
fi
exec /usr/bin/python3 "$here/stain_accuracy.py" "$1"
