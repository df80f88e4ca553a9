/*
 * Keeps the chords that sound together at one slice of a staff measure and answers questions about
 * them by voice, pitch, staff step and extent. The constructor links the cell into both its column
 * and its measure; chords then add and remove themselves through PushChord and UnlinkChord.
 * Queries that care about voices go through GetVoiceChords, which sorts the list into three slots,
 * and the note iterator starts from the same slots. DeleteHierarchy undoes the measure link and
 * takes the chords down with the cell.
 */
#include "scrivel/symbols/ChordCell.h"

#include <algorithm>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/ListDescendentInfo.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/Tie.h"

namespace KE {

IMPLEMENT_DYNAMIC(CChordCell, CCell)

CChordCell::CChordCell(CMeasure* measure, const CSlice& slice) {
    CVerticalMeasure* vm = measure ? measure->GetVerticalMeasure() : nullptr;
    if (!vm) KE_INTERNAL_ERROR();
    CVerticalSlice* column = vm->GetVerticalSlice(slice, true);
    // One chord cell per measure and column: looked for among the measure's
    // own cells, not the column's, which holds one of every staff.
    if (measure->FindVerticalObject(kStaffRowKind, slice, RUNTIME_CLASS(CChordCell))) KE_INTERNAL_ERROR();
    // Both links are made only after the duplicate test, so a rejected cell is in neither list.
    column->PushVerticalObject(this);
    measure->InsertCell(this);
}

CChordCell::~CChordCell() = default;

// Inserting at the front makes the newest chord the first one that the Find methods meet. The
// chord's own pointer to its cell is not set here.
void CChordCell::PushChord(CChord* chord) { m_chords.insert(m_chords.begin(), chord); }

// The chord must be in this cell; one that is not found raises an internal error. It is not
// deleted, only taken off the list and left without a cell.
void CChordCell::UnlinkChord(CChord* chord) {
    auto it = std::find(m_chords.begin(), m_chords.end(), chord);
    if (it == m_chords.end()) KE_INTERNAL_ERROR();
    m_chords.erase(it);
    chord->SetChordCell(nullptr);
}

CChord* CChordCell::FindChordForVoice(int voice) const {
    for (CChord* c : m_chords)
        if (voice == kAnyVoice || c->m_voice == voice) return c;
    return nullptr;
}

CChord* CChordCell::FindExactChordOfVoice(int voice) const {
    for (CChord* c : m_chords)
        if (c->m_voice == voice) return c;
    return nullptr;
}

// All three results are reset first, so a voice without a chord comes back null. Because later
// entries overwrite earlier ones in a newest-first list, two chords of one voice yield the older,
// whereas FindExactChordOfVoice yields the newer.
void CChordCell::GetVoiceChords(CChord*& single, CChord*& upper, CChord*& lower, bool includeRests) const {
    single = upper = lower = nullptr;
    for (CChord* c : m_chords) {
        // Rests are dropped before the voice is looked at, so a skipped rest can neither fill a
        // slot nor raise the error below.
        if (c->IsRest() && !includeRests) continue;
        switch (c->m_voice) {
        case kVoiceSingle:
            single = c;
            break;
        case kVoiceUpper:
            upper = c;
            break;
        case kVoiceLower:
            lower = c;
            break;
        default:
            KE_INTERNAL_ERROR();
        }
    }
}

bool CChordCell::HoldsNoteHeads() const {
    return std::any_of(m_chords.begin(), m_chords.end(), [](CChord* c) { return c->GetFirstNoteHead() != nullptr; });
}

bool CChordCell::HasNotesInVoices(bool attackOnly, bool single, bool upper, bool lower) const {
    const bool flags[3] = {single, upper, lower};
    bool previous = lower;
    for (CChord* c : m_chords) {
        const bool wanted = c->m_voice >= 0 && c->m_voice <= 2 ? flags[c->m_voice] : previous;
        previous = wanted;
        if (!wanted) continue;
        CNoteHead* first = c->GetFirstNoteHead();
        if (!first) continue;
        // The first head speaks for its chord: with attackOnly, a chord whose first head has an
        // incoming tie does not count and the search goes on.
        if (!attackOnly || !first->GetTieIn()) return true;
    }
    return false;
}

// A single-voice chord decides the answer alone, even when it has no heads and gives null.
// Otherwise the first heads of the upper and lower chords are compared by pitch, and equal pitches
// give the upper one.
CNoteHead* CChordCell::GetTopNoteHead() const {
    CChord *single = nullptr, *upper = nullptr, *lower = nullptr;
    GetVoiceChords(single, upper, lower, false);
    if (single) return single->GetFirstNoteHead();
    CNoteHead* u = upper ? upper->GetFirstNoteHead() : nullptr;
    CNoteHead* l = lower ? lower->GetFirstNoteHead() : nullptr;
    if (!u) return l;
    if (!l) return u;
    return l->GetPitch() > u->GetPitch() ? l : u;
}

CNoteHead* CChordCell::FindNoteHeadAtStep(LONG step) const {
    for (CChord* c : m_chords) {
        for (CNoteHead* h : c->GetNoteHeads()) {
            if (h->m_step < step) continue;
            if (h->m_step == step) return h;
            // Relies on heads being in rising step order. Looking for step 4 among 2, 5 and 7
            // passes 2 and stops at 5; only this chord is given up, and the next one is still
            // searched.
            break;
        }
    }
    return nullptr;
}

CLyric* CChordCell::FindLyric() const {
    CMeasure* measure = GetMeasure();
    if (!measure) return nullptr;
    return static_cast<CLyric*>(measure->FindVerticalObject(kLyricKind, GetSlice(), RUNTIME_CLASS(CLyric)));
}

LONG CChordCell::GetMaxTieExtent(COndrelDC* dc) const {
    // Starting from 0 means that a cell without outgoing ties gives 0, and the result is never
    // negative.
    LONG most = 0;
    for (CChord* c : m_chords)
        for (CNoteHead* h : c->GetNoteHeads())
            if (CTie* tie = h->GetTieOut()) most = std::max(most, tie->GetStartX() + tie->GetSpacingExtent());
    return most;
}

void CChordCell::GetVerticalExtent(COndrelDC* dc, bool staff, LONG& top, LONG& bottom) const {
    CChord *single = nullptr, *upper = nullptr, *lower = nullptr;
    GetVoiceChords(single, upper, lower, true);
    // After these three lines either both pointers are set or both are null: a single chord serves
    // as both, and a lone upper or lower chord stands in for the missing one. Rests count here.
    if (single) upper = lower = single;
    if (!upper) upper = lower;
    if (!lower) lower = upper;
    if (!upper) {
        CScrivelDC& d = GetScrivelDC(dc);
        CStaff* s = GetStaff();
        const LONG lines = s ? s->GetLineCount(-1) : 5;
        top = staff ? 0 : d.StaffStepToY(4);
        // An empty cell in staff mode spans the staff lines, 64 units apart: five lines give 0 to
        // 256, and one line gives 0 to 0. Otherwise top and bottom both fall on step 4.
        bottom = staff ? std::max<LONG>(lines - 1, 0) * 64 : d.StaffStepToY(4);
        return;
    }
    LONG ignored = 0, a = 0, b = 0;
    // The top comes from the upper chord alone and the bottom from the lower alone; the other
    // results are discarded.
    upper->GetVerticalExtent(dc, staff, true, true, top, ignored, a, b);
    lower->GetVerticalExtent(dc, staff, true, true, ignored, bottom, a, b);
}

bool CChordCell::ForEachChild(CListDescendentInfo& walk) {
    CChildWalkOrder order;
    for (CChord* c : m_chords) {
        order.Add(c);
        // A rest does not hand out its articulation; the cell does.
        if (c->IsRest() && c->GetArticulation()) order.Add(c->GetArticulation());
    }
    return order.Walk(walk);
}

void CChordCell::DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) {
    if (detach && GetMeasure()) GetMeasure()->RemoveCell(this);
    if (deleteChildren) {
        while (!m_chords.empty()) {
            // Each chord leaves the list and loses its cell pointer before it is deleted, so its
            // deletion works without reference to this cell, and the loop ends because the list
            // shrinks every time.
            CChord* c = m_chords.takeFront();
            c->SetChordCell(nullptr);
            c->DeleteHierarchy(false, true, 0, 0);
        }
    }
    // The base class is asked to detach only if the cell is in a column.
    CVerticalObject::DeleteHierarchy(detach && GetVerticalSlice(), deleteChildren, a, b);
}

// ---- note iterator ----

CNoteHead* CChordCellNoteIterator::Begin(const CChordCell* cell, bool skipTied) {
    // The iterator copies the chord pointers, so chords added to the cell later are not visited.
    // Rests are left out, and Begin may be called again to restart.
    m_chords.clear();
    CChord *single = nullptr, *upper = nullptr, *lower = nullptr;
    cell->GetVoiceChords(single, upper, lower, false);
    for (CChord* c : {single, upper, lower})
        if (c) m_chords.push_back(c);
    m_skipTied = skipTied;
    m_current = firstAcceptable(0, 0);
    return m_current;
}

CNoteHead* CChordCellNoteIterator::Next() {
    // Next may not be called before Begin or after a null result.
    if (!m_current) KE_INTERNAL_ERROR();
    m_current = firstAcceptable(m_chord, m_head + 1);
    return m_current;
}

CNoteHead* CChordCellNoteIterator::firstAcceptable(size_t chord, size_t head) {
    // The given head index applies to the first chord only; each later chord starts again at head
    // 0.
    for (; chord < m_chords.size(); ++chord, head = 0) {
        const auto& heads = m_chords[chord]->GetNoteHeads();
        for (; head < heads.size(); ++head) {
            if (m_skipTied && heads[head]->GetTieIn()) continue;
            m_chord = chord;
            m_head = head;
            return heads[head];
        }
    }
    // At the end the position is parked past the last chord.
    m_chord = m_chords.size();
    m_head = 0;
    return nullptr;
}

}  // namespace KE
