/*
 * Answers questions about note heads, chords, ties, beams and text cells for callers that hold
 * plain COndrel pointers. A query that takes an object casts it to the class it expects and passes
 * the question on to it. A null pointer or an object of another class fails the cast and yields
 * null, 0, false, an empty list or a default location, so callers need not test the class
 * beforehand. The same answer can therefore mean either a wrong object or a real lack.
 */
#include "scrivel/symbols/SymbolScoreServices.h"

#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Beam.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/EngraveNoteLink.h"
#include "scrivel/symbols/EngraveOrnamentLink.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/Tie.h"

namespace KE {

namespace {
CChord* AsChord(COndrel* o) { return dynamic_cast<CChord*>(o); }
CNoteHead* AsHead(COndrel* o) { return dynamic_cast<CNoteHead*>(o); }
}  // namespace

// The function's static instance is built on the first call and lives until the process ends, so
// the registered pointer stays valid; a second call registers the same instance again.
void CSymbolScoreServices::RegisterDefault() {
    static CSymbolScoreServices services;
    CScoreServices::Register(&services);
}

const CRuntimeClass* CSymbolScoreServices::NoteHeadClass() const { return RUNTIME_CLASS(CNoteHead); }
const CRuntimeClass* CSymbolScoreServices::ChordClass() const { return RUNTIME_CLASS(CChord); }
const CRuntimeClass* CSymbolScoreServices::RestClass() const { return RUNTIME_CLASS(CRest); }
const CRuntimeClass* CSymbolScoreServices::TieClass() const { return RUNTIME_CLASS(CTie); }
const CRuntimeClass* CSymbolScoreServices::BeamClass() const { return RUNTIME_CLASS(CBeam); }
const CRuntimeClass* CSymbolScoreServices::ArticulationClass() const { return RUNTIME_CLASS(CArticulation); }
const CRuntimeClass* CSymbolScoreServices::LyricClass() const { return RUNTIME_CLASS(CLyric); }
const CRuntimeClass* CSymbolScoreServices::TextCellClass() const { return RUNTIME_CLASS(CTextCell); }

// Replaces what the caller's vector held rather than adding to it. The rest and lyric classes,
// which have getters above, are not named in the list.
void CSymbolScoreServices::GetSelectableClasses(std::vector<const CRuntimeClass*>& classes) const {
    classes = {RUNTIME_CLASS(CNoteHead),     RUNTIME_CLASS(CChord),    RUNTIME_CLASS(CTie),
               RUNTIME_CLASS(CArticulation), RUNTIME_CLASS(CTextCell), RUNTIME_CLASS(CBeam)};
}

void CSymbolScoreServices::GetVoiceChords(COndrel* cell, COndrel*& single, COndrel*& upper, COndrel*& lower,
                                          bool includeRests) {
    // Cleared before the cast, so all three are null when the cell is not a chord cell.
    single = upper = lower = nullptr;
    auto* c = dynamic_cast<CChordCell*>(cell);
    if (!c) return;
    // A COndrel*& cannot bind to a CChord*, so the typed results go through locals.
    CChord *s = nullptr, *u = nullptr, *l = nullptr;
    c->GetVoiceChords(s, u, l, includeRests);
    single = s, upper = u, lower = l;
}

COndrel* CSymbolScoreServices::GetCellOfChord(COndrel* chord) {
    CChord* c = AsChord(chord);
    return c ? c->GetChordCell() : nullptr;
}

COndrel* CSymbolScoreServices::GetChordOfNoteHead(COndrel* noteHead) {
    CNoteHead* h = AsHead(noteHead);
    return h ? h->GetChord() : nullptr;
}

// Together with GetNextNoteHead this walks a chord: take the first head, then ask for the next
// until null comes back.
COndrel* CSymbolScoreServices::GetFirstNoteHead(COndrel* chord) {
    CChord* c = AsChord(chord);
    return c ? c->GetFirstNoteHead() : nullptr;
}

COndrel* CSymbolScoreServices::GetNextNoteHead(COndrel* noteHead) {
    CNoteHead* h = AsHead(noteHead);
    return h ? h->GetNextInChord() : nullptr;
}

// Takes a note head or a chord: the head is tried first and asked itself, while a chord gives its
// own field.
LONG CSymbolScoreServices::GetVoice(COndrel* object) {
    if (CNoteHead* h = AsHead(object)) return h->GetVoice();
    CChord* c = AsChord(object);
    return c ? c->m_voice : 0;
}

LONG CSymbolScoreServices::GetChordKind(COndrel* chord) {
    CChord* c = AsChord(chord);
    return c ? c->m_ornamentKind : 0;
}

// Answers with the chord's written length; an object that does not cast to CChord gives 0.
LONG CSymbolScoreServices::GetPlayedLength(COndrel* chordOrRest) {
    CChord* c = AsChord(chordOrRest);
    return c ? c->GetWrittenLength() : 0;
}

// A chord may have no beam node, so the node is tested before it is asked for its beam.
COndrel* CSymbolScoreServices::GetBeam(COndrel* chord) {
    CChord* c = AsChord(chord);
    return c && c->GetBeamNode() ? c->GetBeamNode()->GetBeam() : nullptr;
}

void CSymbolScoreServices::GetChordsOfBeam(COndrel* beam, std::vector<COndrel*>& chords) {
    // Emptied first, so a reused vector holds no chords of an earlier beam when the cast fails.
    chords.clear();
    if (auto* b = dynamic_cast<CBeam*>(beam))
        for (CChord* c : b->GetChords()) chords.push_back(c);
}

COndrel* CSymbolScoreServices::GetArticulation(COndrel* chord) {
    CChord* c = AsChord(chord);
    return c ? c->GetArticulation() : nullptr;
}

COndrel* CSymbolScoreServices::GetChordOfArticulation(COndrel* articulation) {
    auto* a = dynamic_cast<CArticulation*>(articulation);
    return a ? a->GetChord() : nullptr;
}

LONG CSymbolScoreServices::GetCollapsedTieLength(COndrel* chord) {
    CChord* c = AsChord(chord);
    return c ? c->GetCollapsedTieLength(false) : 0;
}

bool CSymbolScoreServices::HasUntiedNote(COndrel* chord) {
    CChord* c = AsChord(chord);
    return c && c->HasUntiedNote();
}

// start and end are written just when the result is true. Otherwise they keep the caller's values,
// so the result must be tested before they are used.
bool CSymbolScoreServices::GetOrnamentSpan(COndrel* chord, CLocation& start, CLocation& end) {
    CChord* c = AsChord(chord);
    if (!c || !c->m_ornamentGroup) return false;
    c->m_ornamentGroup->GetRange(start, end);
    return true;
}

// The end comes from the engraved note behind the head; a head without one gives a default
// CLocation, as a wrong object does.
CLocation CSymbolScoreServices::GetNoteHeadEndLocation(COndrel* noteHead) {
    CNoteHead* h = AsHead(noteHead);
    CEngraveNoteLink* note = h ? h->GetEngraveNote() : nullptr;
    return note ? note->GetEndLocation() : CLocation();
}

LONG CSymbolScoreServices::GetPitch(COndrel* noteHead) {
    CNoteHead* h = AsHead(noteHead);
    return h ? h->GetPitch() : 0;
}

COndrel* CSymbolScoreServices::GetOutgoingTie(COndrel* noteHead) {
    CNoteHead* h = AsHead(noteHead);
    return h ? h->GetTieOut() : nullptr;
}

COndrel* CSymbolScoreServices::GetPreviousTiedNoteHead(COndrel* noteHead) {
    CNoteHead* h = AsHead(noteHead);
    return h ? h->GetPreviousTied() : nullptr;
}

COndrel* CSymbolScoreServices::GetNextTiedNoteHead(COndrel* noteHead) {
    CNoteHead* h = AsHead(noteHead);
    return h ? h->GetNextTied() : nullptr;
}

COndrel* CSymbolScoreServices::GetTieStart(COndrel* tie) {
    auto* t = dynamic_cast<CTie*>(tie);
    return t ? t->GetStartHead() : nullptr;
}

LONG CSymbolScoreServices::GetTextCellFontSlot(COndrel* cell) {
    auto* c = dynamic_cast<CTextCell*>(cell);
    return c ? c->GetFontIndex() : 0;
}

// Forgets the cell's text bounds as a whole, not just a width.
void CSymbolScoreServices::ResetTextCellWidth(COndrel* cell) {
    if (auto* c = dynamic_cast<CTextCell*>(cell)) c->ForgetTextBounds();
}

}  // namespace KE
