#pragma once
// Writing one part of a song as a Standard MIDI File of format 1: the
// conductor's meters, tempi, keys and the copyright first, then one track per
// staff of the part. Whatever the export adds to the song for the purpose is
// taken out again: the song is unchanged afterwards.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "scrivel/events/MidiFile.h"
#include "scrivel/foundation/EngineResult.h"
#include "scrivel/midifile/MidiChannels.h"

namespace KE {

class CSong;
class CTrack;
class CTrackList;
class CStaffArrangement;
class COutputDeviceConfig;
class CEventStream;
class CMidiEvent;

// How a song is written as a MIDI file.
struct CMidiExportOptions {
    // The part whose staves become the file's tracks; null: the song's current part.
    CStaffArrangement* part = nullptr;
    // May be null.
    COutputDeviceConfig* midiConfig = nullptr;
    // The tempo ratio: division = 480 × numerator / denominator, so the
    // song's ticks are written unchanged and the division carries the ratio
    // (above 1 the file plays faster).
    int tempoNumerator = 1;
    int tempoDenominator = 1;
};

class CSaveMidiFile : public CMidiFile {
public:
    // Channels 0..15 that tracks of the song hold are taken, shown in the part or not.
    CSaveMidiFile(CStaffArrangement* part, CSong* song, COutputDeviceConfig* midiConfig);
    ~CSaveMidiFile() override;

    // Index 0 is the conductor, the others the part's staves in order.
    void WriteTrack(int trackIndex, void* userData) override;

    // Tracks to write, the conductor's included.
    int GetTrackCount() const { return 1 + int(m_tracks.size()); }
    // The tick of the last event of the tracks to write (the conductor aside).
    std::int32_t GetLastEventTick() const;
    // Bytes the file is likely to take, to reserve the output once.
    size_t EstimateFileSize() const;
    bool GetOutOfChannels() const { return m_outOfChannels; }

private:
    void writeConductor();
    static std::unordered_set<CMidiEvent*> chooseKeySignatures(CEventStream* stream,
                                                               const std::unordered_set<CMidiEvent*>& original);
    void writeStaffTrack(CTrack* track);
    int chooseChannel(const CTrack* track);
    void writeTimeSignature(std::int32_t tick, int numerator, int denominator);

    CStaffArrangement* m_part = nullptr;
    CSong* m_song = nullptr;
    CTrackList* m_trackList = nullptr;
    COutputDeviceConfig* m_midiConfig = nullptr;
    std::vector<CTrack*> m_tracks;  // the part's tracks, staff order
    bool m_channelUsed[kMidiChannelCount] = {};
    bool m_outOfChannels = false;
};

// Writes the song's part as the bytes of a MIDI file; on failure `file` is
// empty. outOfChannels (may be null) is set when automatic channels had to
// share channel 0, which is no failure. Music that goes past the measures a
// MIDI file may need on reading (kMaxImportMeasures) is refused with error
// 918 before anything is written: such a file could not be read back.
CEngineResult SaveSongAsMidiFile(CSong& song, std::vector<std::uint8_t>& file, const CMidiExportOptions& options,
                                 bool* outOfChannels = nullptr);

// Takes the file's bytes in order, a track chunk at a time; false stops the
// export with a write error.
using MidiFileSink = std::function<bool(const std::uint8_t* bytes, std::size_t size)>;

// The same bytes handed to `sink` as each chunk is made, so that a large
// song is never held in memory twice. On failure the sink may have had a
// part of the file: the caller drops it.
CEngineResult SaveSongAsMidiFile(CSong& song, const MidiFileSink& sink, const CMidiExportOptions& options,
                                 bool* outOfChannels = nullptr);

// The same written to `path` whole or not at all (CAtomicFile): an existing
// file is replaced only by a complete one.
CEngineResult SaveSongAsMidiFile(CSong& song, const std::string& path, const CMidiExportOptions& options = {});

}  // namespace KE
