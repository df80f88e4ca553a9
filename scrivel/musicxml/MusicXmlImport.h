#pragma once
// Reading a MusicXML partwise file into a new song: one track per score part
// (and one more per extra staff), the conductor's measures with their time
// signatures, repeats, endings and tempi, clefs and keys on the track
// measures, and each note, lyric, dynamic, slur and text put straight into
// the engraved layer at the position the file gives; the titles and creators
// become the song's. Measures are read in document order; their numbers are
// only labels. A transposing part's notes are read at their sounding pitch;
// a drum note plays its instrument's key. A staff keeps two voices: a note of
// a further voice that neither has room for goes to a staff of its own. A
// tuplet the song cannot write keeps its notes as plain values. Nothing is
// transcribed. The engraved layer must be registered. UTF-16 text is read.
//
// Outside input is bounded: the file's size (only a regular file is read),
// the depth of its elements, the number of parts, staves and measures, the
// time signatures and the durations; anything outside gives a clear error
// and no song. A note that the song cannot hold beside another (the same
// pitch in the same voice) is left out with a warning.
#include <cstddef>
#include <memory>
#include <string>

#include "scrivel/foundation/EngineResult.h"

namespace tinyxml2 {
class XMLDocument;
}  // namespace tinyxml2

namespace KE {

class CSong;

constexpr std::int32_t kMusicXmlImportError = 17241;

// The largest MusicXML file the importer reads.
constexpr size_t kMaxMusicXmlFileSize = 32u << 20;
// As many parts as a MIDI file may bring in as tracks, so that a song read
// from MIDI and written as MusicXML reads back.
constexpr long kMaxMusicXmlParts = 1024;
constexpr long kMaxMusicXmlMeasures = 9999;
// Tracks (staves) times measures: what a song of that many measures may hold.
constexpr long kMaxMusicXmlStaffMeasures = 100000;

// A new song from the bytes, or the reason there is none.
CEngineResult LoadMusicXmlIntoSong(const char* data, size_t size, std::unique_ptr<CSong>& song);
CEngineResult LoadMusicXmlFileIntoSong(const std::string& path, std::unique_ptr<CSong>& song);

// Reads a parsed document into an empty song; on failure the song holds
// whatever was added before and is the caller's to discard.
CEngineResult ImportMusicXmlDocument(CSong& song, const tinyxml2::XMLDocument& document);

}  // namespace KE
