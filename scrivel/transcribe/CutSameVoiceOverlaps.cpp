#include "scrivel/transcribe/CutSameVoiceOverlaps.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "scrivel/engrave/ScratchVector.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {

// The sounding pieces of each pitch and voice met so far in a measure. The
// lists are kept from measure to measure with their capacity, and found by
// a table for MIDI pitches and the voices, by a search for anything else.
class CSoundingByKey {
public:
    void Reset() {
        for (int slot : m_touched) m_listOfSlot[size_t(slot)] = 0;
        m_touched.clear();
        m_otherKeys.clear();
        for (int i = 0; i < m_used; ++i) m_lists[size_t(i)].clear();
        m_used = 0;
    }

    std::vector<CWrittenSegment*>& Get(int pitch, int voice) {
        if (pitch >= 0 && pitch < kPitches && voice >= 0 && voice < kVoices) {
            const int slot = pitch * kVoices + voice;
            int& list = m_listOfSlot[size_t(slot)];
            if (list == 0) {
                list = newList() + 1;
                m_touched.push_back(slot);
            }
            return m_lists[size_t(list - 1)];
        }
        for (const SOtherKey& k : m_otherKeys)
            if (k.pitch == pitch && k.voice == voice) return m_lists[size_t(k.list)];
        const int list = newList();
        m_otherKeys.push_back({pitch, voice, list});
        return m_lists[size_t(list)];
    }

private:
    static constexpr int kPitches = 128;
    static constexpr int kVoices = 4;
    struct SOtherKey {
        int pitch, voice, list;
    };

    int newList() {
        if (m_used == int(m_lists.size())) m_lists.emplace_back();
        return m_used++;
    }

    std::vector<std::vector<CWrittenSegment*>> m_lists;
    int m_used = 0;
    // 1 + the list of a pitch and voice, 0 for none yet.
    std::vector<int> m_listOfSlot = std::vector<int>(size_t(kPitches * kVoices), 0);
    std::vector<int> m_touched;
    std::vector<SOtherKey> m_otherKeys;
};

}  // namespace

void CutSameVoiceOverlaps(CWrittenTrack& written, CWrittenMeasure& measure) {
    // The sounding pieces by pitch and voice: a piece only ever cuts those of
    // its own pitch and voice, so a chord of many notes is not walked once per
    // note. A piece whose note has ended is dropped when its key is next met;
    // it could cut nothing, as ends only move earlier here.
    thread_local CSoundingByKey sounding;
    sounding.Reset();
    CScratchVector<CWrittenSegment*> pieces;
    // Notes are cut here, never slices made: the measure's slices stay as they are.
    const auto& slices = measure.GetSlices();
    for (size_t i = 0; i < slices.size(); ++i) {
        CWrittenSlice* slice = slices[i].get();
        const SMeasurePos here = slice->GetPos();
        pieces->assign(slice->GetPieces().begin(), slice->GetPieces().end());
        for (CWrittenSegment* r : *pieces) {
            if (r->slice != slice || (r->IsTied() && i != 0)) continue;
            std::vector<CWrittenSegment*>& same = sounding.Get(r->GetPitch(), r->voice);
            size_t kept = 0;
            for (size_t k = 0; k < same.size(); ++k) {
                CWrittenSegment* x = same[k];
                if (x->note->deleted || !x->note->end.IsDefined() || x->note->end <= here) continue;
                if (x->note != r->note) {
                    if (x->note->GetStart() < here)
                        written.SetNoteEnd(x->note, here, nullptr);
                    else
                        written.DeleteNote(x->note, nullptr);
                    continue;
                }
                same[kept++] = x;
            }
            same.resize(kept);
            same.push_back(r);
        }
    }
}

}  // namespace KE
