/*
 * Tests note heads against a range, a set of tracks and a criterion, and selects those that meet
 * all three. Init resets the range and the criterion, so it has to come before the setters that
 * narrow them. Selecting walks the note heads of the score and puts each through the same test
 * that callers can use on a single head.
 */
#include "scrivel/symbols/NoteFilter.h"

#include <algorithm>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"

namespace KE {

void CNoteFilter::Init(const std::vector<CTrack*>& tracks, CSong& song) {
    (void)song;
    m_tracks = tracks;
    m_from = CLocation(0, g_sliceZero);
    m_to = CLocation(0x3fffffff, g_sliceZero);
    m_criterion = kAll;
    m_articulation = kNone;
}

void CNoteFilter::SetRange(const CLocation& from, const CLocation& to) {
    m_from = from;
    m_to = to;
}

void CNoteFilter::SetCriterion(int criterion, int articulation) {
    m_criterion = criterion;
    m_articulation = articulation;
}

bool CNoteFilter::Passes(const CNoteHead& head) const {
    // The note a tie continues stands for the whole tied series.
    if (head.GetTieIn()) return false;
    CLocation at;
    // The end is exclusive: a head exactly at m_to fails, so two adjoining ranges never share a
    // note. A head that has no location fails too.
    if (!head.GetLocation(at) || at < m_from || !(at < m_to)) return false;
    CChord* chord = head.GetChord();
    CTrack* track = chord ? chord->GetTrack() : nullptr;
    // With an empty track list no head passes.
    if (std::find(m_tracks.begin(), m_tracks.end(), track) == m_tracks.end()) return false;
    // The melody is the top head of an upper-voice chord.
    const bool melody = chord && chord->GetFirstNoteHead() == &head && head.GetVoice() != 2;
    switch (m_criterion) {
    case kAll:
        return true;
    case kTopMelody:
        return melody;
    case kAccompaniment:
        // Whatever is not melody: the lower heads of upper-voice chords as well as the heads of
        // the lower voice.
        return !melody;
    case kUpperVoice:
        return head.GetVoice() == 1;
    case kLowerVoice:
        return head.GetVoice() == 2;
    case kArticulation: {
        const CArticulation* marks = chord ? chord->GetArticulation() : nullptr;
        return marks && (marks->GetFirstKind() == m_articulation || marks->GetSecondKind() == m_articulation);
    }
    default:
        return false;
    }
}

int CNoteFilter::SelectMatchingNotes(CScore& score) const {
    score.ClearSelection(false);
    int selected = 0;
    CDescendentIterator it;
    for (COndrel* o = score.GetFirstDescendentOfClass(it, RUNTIME_CLASS(CNoteHead), true, 1, true); o;
         o = score.GetNextDescendent(it)) {
        auto* head = dynamic_cast<CNoteHead*>(o);
        if (!head) KE_INTERNAL_ERROR();
        if (!Passes(*head)) continue;
        score.SelectObject(head, 1);
        ++selected;
    }
    return selected;
}

}  // namespace KE
