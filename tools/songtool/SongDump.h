#pragma once
// The JSON description of a song that `songtool dump` prints (its schema is
// in songtool's help text).
#include <functional>
#include <string>

namespace KE {
class CSong;
}

namespace songtool {

// Takes the description in pieces as it is made and empties the piece, so
// that a large song's text never stands whole in memory.
using DumpSink = std::function<void(std::string& piece)>;

// How much text a dump gathers before it hands a piece on.
constexpr size_t kDumpPieceSize = 1 << 16;

// With `keepBlankMeasuresAsState` (nothing else holds the song's measures),
// each track's measures of nothing go back to their state once dumped.
void DumpSongAsJson(KE::CSong& song, const DumpSink& sink, bool keepBlankMeasuresAsState = false);

// The whole description as one text (small songs, tests).
std::string DumpSongAsJson(KE::CSong& song);

}  // namespace songtool
