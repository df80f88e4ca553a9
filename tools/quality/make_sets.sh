#!/usr/bin/env bash
# Writes the three sets of MIDI files the quality tool is run on into FOLDER:
#   blupi/      the game music of Debian's planetblupi-music-midi
#   mma/        the example songs of Debian's mma, each made into a MIDI file by mma
#   humanised/  the transcription quality set (exact and humanised pieces)
# Both packages are installed by scripts/setup.sh.
#     make_sets.sh FOLDER
set -euo pipefail
out=${1:?usage: make_sets.sh FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/blupi" "$out/mma" "$out/humanised"
cp /usr/share/planetblupi/music/*.mid "$out/blupi/"
# mma reads an example's includes relative to the song: work in a copy.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r /usr/share/doc/mma/examples "$work/"
find "$work/examples" -name '*.mma' | sort | while read -r song; do
  name=$(basename "$(dirname "$song")")-$(basename "$song" .mma)
  if (cd "$(dirname "$song")" && mma -f "$out/mma/$name.mid" "$(basename "$song")") >/dev/null 2>&1; then :; else
    echo "make_sets: mma could not make $name" >&2
    rm -f "$out/mma/$name.mid"
  fi
done
python3 "$here/../../tests/transcribe/quality/make_quality_set.py" "$out/humanised" >/dev/null
echo "make_sets: $(ls "$out/blupi" | wc -l) blupi, $(ls "$out/mma" | wc -l) mma, $(ls "$out/humanised"/*.mid | wc -l) humanised files in $out"
