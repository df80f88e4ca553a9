#pragma once
// How notes played in while recording are routed: the drum map turns an
// incoming note into the note recorded, the track map names the track that
// records it. With one drum track per drum note, each note goes to its
// drum's track; with ordinary tracks, one takes every note or two split
// the keyboard at middle C.
#include <array>
#include <cstddef>
#include <vector>

namespace KE {

class CTrack;

class CRecordingMaps {
public:
    static constexpr int kUnmapped = -1;

    CRecordingMaps() { Reset(); }

    // Identity drum map, empty track map.
    void Reset();
    // From the tracks that record: a drum track (drum flag, single-line
    // staff) whose drum note its device knows maps the note's recording
    // pitch to the drum note and the drum note to itself; see FillGaps and
    // SplitKeyboard for the rest.
    void Build(const std::vector<CTrack*>& tracks);
    // A track of the track map is a drum track.
    bool HasDrumTrack() const;

    int MapNote(int note) const { return note >= 0 && note < 128 ? m_drum[std::size_t(note)] : note; }
    CTrack* GetTrack(int note) const { return note >= 0 && note < 128 ? m_track[std::size_t(note)] : nullptr; }

    // The notes between two mapped ones take the nearer's value (below the
    // midpoint the lower one's), those before the first the first's and
    // those after the last the last's. Nothing mapped: nothing changes.
    static void FillGaps(std::array<int, 128>& map);
    // Unmapped notes map to themselves; empty track entries take the only
    // track, or with two the first from 60 up and the second below.
    static void SplitKeyboard(std::array<int, 128>& map, std::array<CTrack*, 128>& tracks, CTrack* first,
                              CTrack* second);

    // Direct access for the code that records.
    std::array<int, 128>& DrumMap() { return m_drum; }
    std::array<CTrack*, 128>& TrackMap() { return m_track; }

private:
    std::array<int, 128> m_drum{};
    std::array<CTrack*, 128> m_track{};
};

}  // namespace KE
