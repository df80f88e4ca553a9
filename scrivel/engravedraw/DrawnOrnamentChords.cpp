/*
 * Ties equal pitches of two chords, reads the letter and step of a chord's top head, and binds
 * heads that have no engraved note to notes from a list.
 */
#include "scrivel/engravedraw/DrawnOrnamentChords.h"

#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/EngraveNoteLink.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Tie.h"

namespace KE {

namespace {
constexpr LONG kTieAbove = -64;
constexpr LONG kTieBelow = 64;
}  // namespace

int TieOrnamentContinuation(CChord& earlier, CChord& later) {
    int made = 0;
    for (CNoteHead* head : later.GetNoteHeads()) {
        CNoteHead* from = earlier.FindNoteHeadByPitch(head->GetPitch());
        if (!from || from->GetTieOut() || head->GetTieIn()) continue;
        auto* tie = new CTie(from, head);
        // The earlier chord's stem alone decides: up gives 64, anything else -64.
        tie->SetDirection(earlier.m_stemDirection == kStemUp ? kTieBelow : kTieAbove);
        ++made;
    }
    return made;
}

// With no head, both outputs stay untouched; a letter outside A to G returns false with both
// already written.
bool GetTopHeadLetter(const CChord& chord, char& letter, int& step) {
    CNoteHead* top = chord.GetFirstNoteHead();
    if (!top) return false;
    LONG accidental = 0;
    top->GetLetterAndAccidental(letter, accidental);
    step = int(top->m_step);
    return letter >= 'A' && letter <= 'G';
}

int BindUnboundHeads(CChord& chord, const std::vector<CEngraveNoteLink*>& notes) {
    std::vector<CNoteHead*> unbound;
    for (CNoteHead* head : chord.GetNoteHeads())
        if (!head->GetEngraveNote()) unbound.push_back(head);
    // Paired by index: three unbound heads and two notes leave the third head unbound, yet 3 is
    // returned. A null note uses up its head's turn.
    for (size_t i = 0; i < unbound.size() && i < notes.size(); ++i) {
        if (!notes[i]) continue;
        CNoteHead* head = unbound[i];
        head->LinkEngrave(notes[i]);
        // Added again after linking, so the head is filed under the pitch it reports once bound.
        chord.RemoveNoteHead(head);
        chord.AddNoteHead(head, head->GetPitch());
    }
    return int(unbound.size());
}

}  // namespace KE
