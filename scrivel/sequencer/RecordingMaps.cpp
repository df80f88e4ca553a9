/*
 * Builds two tables of 128 entries: one turns an incoming note into the recorded one, the other is
 * indexed by that recorded note and gives its track. Build empties both, enters the drum tracks,
 * and then has FillGaps or SplitKeyboard complete the entries left open.
 */
#include "scrivel/sequencer/RecordingMaps.h"

#include "scrivel/devices/DrumNote.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/song/Track.h"

namespace KE {

namespace {

bool IsDrumTrack(const CTrack* track) { return track && track->IsDrumTrack() && track->GetStaffLineCount() == 1; }

}  // namespace

void CRecordingMaps::Reset() {
    for (int i = 0; i < 128; ++i) m_drum[size_t(i)] = i;
    m_track.fill(nullptr);
}

void CRecordingMaps::Build(const std::vector<CTrack*>& tracks) {
    m_drum.fill(kUnmapped);
    m_track.fill(nullptr);
    bool drums = false;
    int others = 0;
    CTrack* first = nullptr;
    CTrack* second = nullptr;
    for (CTrack* track : tracks) {
        if (IsDrumTrack(track)) {
            const auto* device = dynamic_cast<const CMidiDevice*>(track->GetOutputDevice());
            const CMidiBank* bank = device ? device->FindBank(track->GetBank()) : nullptr;
            const int key = track->GetDrumKey();
            const CDrumNote* note = bank && key >= 0 && key < 128 ? bank->FindDrumNote(track->GetProgram(), key)
                                                                  : nullptr;
            // A drum track without a known drum note counts neither as a drum nor as an ordinary
            // track, so it has no say in the choice below.
            if (!note) continue;
            const int pitch = note->GetRecordingPitch();
            // With key 38 and recording pitch 40, entry 40 of the drum map becomes 38 and entry 38
            // of the track map the track. A later track with the same pitch or key replaces the
            // earlier one.
            if (pitch >= 0 && pitch < 128) m_drum[size_t(pitch)] = key;
            m_track[size_t(key)] = track;
            drums = true;
            continue;
        }
        if (++others == 1)
            first = track;
        else if (others == 2)
            second = track;
    }
    // Among drums alone, a stray note goes to the nearest drum; once an ordinary track records
    // too, it keeps its own pitch.
    if (drums && others == 0)
        FillGaps(m_drum);
    else
        SplitKeyboard(m_drum, m_track, first, others == 1 ? nullptr : second);
}

bool CRecordingMaps::HasDrumTrack() const {
    for (const CTrack* track : m_track)
        if (IsDrumTrack(track)) return true;
    return false;
}

void CRecordingMaps::FillGaps(std::array<int, 128>& map) {
    int lower = -1;  // the last mapped note before the gap
    for (int i = 0; i < 128; ++i) {
        if (map[size_t(i)] == kUnmapped) continue;
        if (lower < 0) {
            for (int j = 0; j < i; ++j) map[size_t(j)] = map[size_t(i)];
        } else {
            // Between mapped notes 36 and 42, notes 37 and 38 take the lower value; 39, the exact
            // midpoint, to 41 take the upper.
            for (int j = lower + 1; j < i; ++j)
                map[size_t(j)] = 2 * j < lower + i ? map[size_t(lower)] : map[size_t(i)];
        }
        lower = i;
    }
    if (lower >= 0)
        for (int j = lower + 1; j < 128; ++j) map[size_t(j)] = map[size_t(lower)];
}

void CRecordingMaps::SplitKeyboard(std::array<int, 128>& map, std::array<CTrack*, 128>& tracks, CTrack* first,
                                   CTrack* second) {
    for (int i = 0; i < 128; ++i) {
        if (map[size_t(i)] == kUnmapped) map[size_t(i)] = i;
        // Entries Build gave to drum tracks stay theirs.
        if (tracks[size_t(i)]) continue;
        tracks[size_t(i)] = !second || i > 59 ? first : second;
    }
}

}  // namespace KE
