#pragma once
// Writing one part of a song as a Standard MIDI File of format 1: the
// conductor's meters, tempi, keys and the copyright first, then one track per
// staff of the part. Whatever the export adds to the song for the purpose is
// taken out again: the song is unchanged afterwards.
#include <cstdint>
#include <vector>

#include "scrivel/events/MidiFile.h"

namespace KE {

class CSong;
class CTrack;
class CTrackList;
class CStaffArrangement;
class CMidiDeviceConfig;
class CMidiEvent;

class CSaveMidiFile : public CMidiFile {
public:
    // Channels 0..15 that tracks of the song hold are taken, shown in the part or not.
    CSaveMidiFile(CStaffArrangement* part, CSong* song, CMidiDeviceConfig* midiConfig);
    ~CSaveMidiFile() override;

    // Index 0 is the conductor, the others the part's staves in order.
    void WriteTrack(int trackIndex, void* userData) override;

    // Tracks to write, the conductor's included.
    int GetTrackCount() const { return 1 + int(m_tracks.size()); }
    int GetOutOfChannels() const { return m_outOfChannels; }

private:
    void writeConductor();
    void writeStaffTrack(CTrack* track);
    int chooseChannel(const CTrack* track);
    void writeTimeSignature(std::int32_t tick, int numerator, int denominator);

    CStaffArrangement* m_part = nullptr;
    CSong* m_song = nullptr;
    CTrackList* m_trackList = nullptr;
    CMidiDeviceConfig* m_midiConfig = nullptr;
    std::vector<CTrack*> m_tracks;  // the part's tracks, staff order
    int m_channelUsed[16] = {};
    int m_outOfChannels = 0;
};

// Writes the part (the song's current part when null) into file.
// division = 480 × tempoNumerator / tempoDenominator: the song's ticks are
// written unchanged and the division carries the tempo ratio. outOfChannels
// (may be null) is set when automatic channels had to share channel 0.
void SaveSongAsMidiFile(CStaffArrangement* part, CSong* song, std::vector<std::uint8_t>& file,
                        CMidiDeviceConfig* midiConfig, int* outOfChannels, int tempoNumerator, int tempoDenominator);

}  // namespace KE
