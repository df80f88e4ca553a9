/*
 * Ties a drawn ornament sign to its chord and to the engraved ornament behind it, and works out
 * where the sign stands. Queries and edits pass through the record, which can be reached only
 * while the engraved link is set; without it they give neutral answers or leave the ornament's
 * data alone. The chord supplies position, track and location. Handles store the chord's place in
 * the score and find the sign again from there, so they can outlast a particular drawn sign.
 */
#include "scrivel/symbols/Ornament.h"

#include <algorithm>

#include <tinyxml2.h>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/EngraveOrnamentLink.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/Tie.h"

namespace KE {

IMPLEMENT_DYNAMIC(COrnament, COndrelLinkedToEngrave)

namespace {
// The code for "no accidental": the outputs of GetAccidentals start with it and
// WriteAccidentalMarks skips it.
constexpr int kNoAccidental = 16;
}  // namespace

COrnament::COrnament(CChord* chord, CEngraveOrnamentLink* engrave, std::unique_ptr<COrnamentRecord> record)
    : m_chord(chord), m_record(std::move(record)) {
    // The record is already held at this point, because SetEngrave drops it when the link is null.
    // The check below confirms that the link was taken before the chord is given the sign.
    LinkEngrave(engrave);
    if (GetEngrave() != engrave) KE_INTERNAL_ERROR();
    if (m_chord) m_chord->SetOrnament(this, false);
}

COrnament::~COrnament() {
    if (m_engrave) UnlinkEngrave(false);
}

int COrnament::GetType() const {
    const COrnamentRecord* record = GetRecord();
    // 0 lies outside the record's types, which start at 2, so it can stand for "no record".
    return record ? record->GetType() : 0;
}

LONG COrnament::ChordTop(COndrelDC* dc) const {
    LONG top = 0, bottom = 0, a = 0, b = 0;
    if (m_chord) m_chord->GetVerticalExtent(dc, false, false, false, top, bottom, a, b);
    return top;
}

CPoint COrnament::GetSymbolPosition(COndrelDC* odc) const {
    if (!m_chord) return CPoint();
    CScrivelDC& dc = GetScrivelDC(odc);
    const LONG top = ChordTop(odc);
    const BYTE glyph = GetPlacementGlyph();
    // Smaller y is higher. With a chord top of -100, a glyph 200 high and a gap of 32, y is -332.
    // A chord top of 400 would give 168, inside the staff, so the half-space limit on the next
    // line takes over.
    LONG y = top - dc.Metrics().boxes[glyph].Height() - GetPlacementGap();
    y = std::min(y, -dc.Metrics().halfSpaceLogical);
    // A tie arching above the top head carries the sign: it stands the gap
    // clear of the arc. (Raising the position above by the arc's rise would
    // count the sign's height twice: the position is the sign's baseline.)
    if (CNoteHead* head = m_chord->GetFirstNoteHead()) {
        // An incoming tie is preferred to an outgoing one.
        CTie* tie = head->GetTieIn() ? head->GetTieIn() : head->GetTieOut();
        if (tie) {
            // A continuation piece takes its height and offset from the tie's first piece.
            const CTie* first = tie->IsContinuation() && tie->GetFirstPieceOfTie() ? tie->GetFirstPieceOfTie() : tie;
            const CRect r = dc.GetCurveHitRect(0, 10, head->m_step, first->GetHeight(), first->GetYOffset());
            // The part of the glyph's box that hangs below the baseline; without it the ink would
            // reach into the gap over the arc.
            const LONG inkBelowBaseline = dc.Metrics().boxes[glyph].bottom - dc.Metrics().ascentLogical;
            // An arc that stays below the chord's top changes nothing. Otherwise this replaces the
            // y found above: an arc top of -150, a gap of 32 and 60 of ink below the baseline give
            // -242.
            if (r.top < top) y = std::min(r.top - GetPlacementGap() - inkBelowBaseline, -dc.Metrics().halfSpaceLogical);
        }
    }
    // Over the head column (it moves aside when voices collide).
    return CPoint(m_chord->m_shift, y);
}

bool COrnament::GetAccidentals(bool& aboveOnly, bool& belowOnly, int& above, int& below) const {
    // The outputs are set before the record is asked, so a caller that ignores a false result
    // still reads defined values.
    aboveOnly = belowOnly = false;
    above = below = kNoAccidental;
    const COrnamentRecord* record = GetRecord();
    return record && record->GetAccidentals(aboveOnly, belowOnly, above, below);
}

void COrnament::SetAccidentals(CUndoManager* undo, int above, int below, bool apply) {
    if (COrnamentRecord* record = GetRecord()) record->SetAccidentals(undo, above, below, apply);
}

CLocation COrnament::GetStartLocation() const {
    bool inclusive = false;
    CLocation start, end;
    if (const COrnamentRecord* record = GetRecord()) record->GetRange(start, end, inclusive);
    return start;
}

CLocation COrnament::GetEndLocation() const {
    bool inclusive = false;
    return GetEndLocation(inclusive);
}

CLocation COrnament::GetEndLocation(bool& inclusive) const {
    inclusive = false;
    CLocation start, end;
    if (const COrnamentRecord* record = GetRecord()) record->GetRange(start, end, inclusive);
    return end;
}

void COrnament::GetSoundingRange(LONG& first, LONG& last) const {
    // Without a record the range stays inverted, first above last, which no real range can be.
    first = 2147483647;
    last = 0;
    if (const COrnamentRecord* record = GetRecord()) record->GetSoundingRange(first, last);
}

void COrnament::WriteAccidentalMarks(tinyxml2::XMLElement* ornaments) const {
    bool aboveOnly = false, belowOnly = false;
    int above = kNoAccidental, below = kNoAccidental;
    if (!ornaments || !GetAccidentals(aboveOnly, belowOnly, above, below)) return;
    const auto mark = [&](int code, LONG relativeY) {
        tinyxml2::XMLElement* e = GetOrAddXmlChild(ornaments, "accidental-mark", true);
        bool parenthesised = false;
        // Parenthesised codes are written as their plain accidental.
        const char* name = MusicXmlAccidentalName(code, parenthesised);
        if (!name) return;
        SetXmlText(e, name, true);
        SetXmlAttributeInt(e, "relative-y", relativeY);
    };
    // The "only" flags silence the opposite side: with belowOnly set, the upper code is ignored
    // even if it holds an accidental. In MusicXML a positive relative-y is upwards, so 10 lies
    // above and -12 below.
    if (above != kNoAccidental && !belowOnly) mark(above, 10);
    if (below != kNoAccidental && !aboveOnly) mark(below, -12);
}

void COrnament::RemoveOrnament(CUndoManager* undo) {
    // Gives the time back to the main note and deletes continuation pieces, but keeps the main
    // note. The record must not be used after this call, because SetEngrave frees it if the
    // removal unlinks the sign.
    if (COrnamentRecord* record = GetRecord()) record->Remove(undo, true, true, false);
    // The engraved ornament is gone; the sign only leaves the selection.
    if (CScore* score = FindScore()) score->Deselect(this);
}

// ---- COndrel ----

COndrelPtr* COrnament::CreatePtr() { return new COrnamentPtr(this); }

COndrel* COrnament::GetParent() const { return m_chord; }

CTrack* COrnament::GetTrack() const { return m_chord ? m_chord->GetTrack() : nullptr; }

bool COrnament::GetOwnLocation(CLocation& location) const {
    // A chord outside a chord cell has no location to give; the output is then left untouched.
    if (!m_chord || !m_chord->GetChordCell()) return false;
    location = m_chord->GetChordLocation();
    return true;
}

void COrnament::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    bounds = CollectedExtent(const_cast<COrnament*>(this), dc, kSideLeftRight);
}

void COrnament::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    // The chord is told only if it still holds this sign, so an ornament that has since taken its
    // place is not cleared. The object deletes itself below and must not be used after the call.
    if (detach && m_chord && m_chord->GetOrnament() == this) m_chord->SetOrnament(nullptr, true);
    m_chord = nullptr;
    delete this;
}

void COrnament::SetEngrave(CEngraveLink* engrave) {
    auto* ornament = dynamic_cast<CEngraveOrnamentLink*>(engrave);
    // Null is a valid argument and means unlinking; a link of another kind is an error.
    if (engrave && !ornament) KE_INTERNAL_ERROR();
    m_engrave = ornament;
    // The record speaks for the engraved ornament only while it is linked.
    if (!ornament) m_record.reset();
}

CEngraveLink* COrnament::GetEngrave() const { return m_engrave; }

// Switching on reports true even if the sign was sounding already, while switching off reports
// true only if the flag was set.
bool COrnament::SetPlaying(bool on) {
    if (on) {
        SetFlags(kOndrelSounding, kFlagsSet);
        return true;
    }
    if (!(m_state & kOndrelSounding)) return false;
    SetFlags(kOndrelSounding, kFlagsClear);
    return true;
}

void COrnament::DrawPlaying(COndrelDC* dc, DWORD) {
    // The sign has no offset of its own, so the parent's absolute origin is the right place to
    // draw from.
    Draw(dc, CRect(), false, nullptr, 0, 0, GetParentAbsoluteOrigin());
}

// ---- handle ----

COrnamentPtr::COrnamentPtr(COrnament* ornament) : COndrelPtr(ornament) {
    CChord* chord = ornament->GetChord();
    // Without a chord the handle keeps its defaults: no track, measure 0 and voice 0.
    if (!chord) return;
    m_track = chord->GetTrack();
    m_measure = chord->GetChordMeasureIndex();
    m_slice = chord->GetSlice();
    m_voice = chord->m_voice;
}

COrnamentPtr::COrnamentPtr(CScore* score, CTrack* track, const CLocation& location, int voice)
    : COndrelPtr(score), m_track(track), m_measure(location.m_measure), m_slice(location.m_slice), m_voice(voice) {}

const CRuntimeClass* COrnamentPtr::GetTargetClass() const { return RUNTIME_CLASS(COrnament); }

bool COrnamentPtr::IsEqual(const COndrelPtr& other) const {
    // The target class is virtual, so handles of different ornament kinds differ even when they
    // point at the same chord.
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const COrnamentPtr*>(&other);
    return o && o->m_track == m_track && o->m_measure == m_measure && o->m_slice.m_num == m_slice.m_num &&
           o->m_slice.m_den == m_slice.m_den && o->m_slice.m_offset == m_slice.m_offset && o->m_voice == m_voice;
}

COndrel* COrnamentPtr::LookUp() const {
    CScore* score = GetScore();
    CChord* chord = score ? FindChordAt(*score, m_track, m_measure, m_slice, m_voice) : nullptr;
    COndrel* found = chord ? chord->GetOrnament() : nullptr;
    if (!found) return nullptr;
    if (!found->IsKindOf(RUNTIME_CLASS(COrnament))) KE_INTERNAL_ERROR();
    // A chord may have changed its ornament since the handle was made. A handle for one kind then
    // yields null if the chord now carries another kind, while an object that is no ornament at
    // all is an error.
    return found->IsKindOf(GetTargetClass()) ? found : nullptr;
}

}  // namespace KE
