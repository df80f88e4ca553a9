/*
 * Reads pitches, bounds, accidentals and tie arcs straight from a chord's note heads for the
 * ornament tests, which must pass an index below the number of heads.
 */
#include "OrnamentHeadProbe.h"

#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/Tie.h"

namespace KE::test {

// Copies pointers, not heads, so the result must not outlive the chord's heads.
std::vector<COndrel*> HeadsOf(const CChord& chord) {
    return std::vector<COndrel*>(chord.GetNoteHeads().begin(), chord.GetNoteHeads().end());
}

int HeadPitch(const CChord& chord, size_t index) { return chord.GetNoteHeads().at(index)->GetPitch(); }

CRect HeadBounds(const CChord& chord, size_t index, COndrelDC* dc) {
    CRect r;
    chord.GetNoteHeads().at(index)->GetBounds(r, dc, 0, true);
    return r;
}

LONG HeadAccidental(const CChord& chord, size_t index) { return chord.GetNoteHeads().at(index)->GetAccidentalCode(); }

LONG HeadAccidentalX(const CChord& chord, size_t index) {
    return chord.GetNoteHeads().at(index)->GetAccidentalOffset() + chord.m_shift;
}

// Without a head or an outgoing tie it returns a default rectangle before touching dc.
CRect TopHeadTieArc(const CChord& chord, COndrelDC* dc) {
    CNoteHead* head = chord.GetFirstNoteHead();
    const CTie* tie = head ? head->GetTieOut() : nullptr;
    if (!tie) return CRect();
    return GetScrivelDC(dc).GetCurveHitRect(0, 10, head->m_step, tie->GetHeight(), tie->GetYOffset());
}

}  // namespace KE::test
