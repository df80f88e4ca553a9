/*
 * Turns a song position into the drawn object that stands there, walking the layout as it is at
 * the time of the call and keeping nothing between calls. Most searches go from track and measure
 * to the staff measure, then by slice, row kind and class to a cell, and for notes on through the
 * cell's chords to their heads. Barlines, endings and page texts take other ways: through the
 * system's vertical measure, its staves, or the page. A step that finds nothing ends the search
 * with null, while a cell of an unexpected class in the checked look-ups is an internal error.
 */
#include "scrivel/symbols/SymbolFinders.h"

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/symbols/Articulation.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/CellKinds.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/Ending.h"
#include "scrivel/symbols/EngraveNoteLink.h"
#include "scrivel/symbols/Fingering.h"
#include "scrivel/symbols/FreeText.h"
#include "scrivel/symbols/KeySig.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/PageText.h"
#include "scrivel/symbols/Tie.h"

namespace KE {

namespace {

// Compares low bytes only, so a wanted 0x13C matches a pitch of 0x3C, and a wanted 0x100 matches
// every pitch because its low byte is 0.
bool PitchMatches(int pitch, int wanted) { return (wanted & 0xFF) == 0 || BYTE(pitch) == BYTE(wanted); }
bool VoiceMatches(int voice, int wanted) { return wanted == kAnyVoice || voice == wanted; }

// The first head below the cell (walking its chords) that has an engraved
// note and passes the test.
template <typename Test>
CNoteHead* FindHeadInCell(CChordCell* cell, Test test) {
    // Chord order, then head order, decides between several matches. The engraved note is checked
    // before the test runs, so a test may use GetEngraveNote() without checking it again.
    for (CChord* chord : cell->GetChords())
        for (CNoteHead* h : chord->GetNoteHeads())
            if (h->GetEngraveNote() && test(h)) return h;
    return nullptr;
}

}  // namespace

CMeasure* FindStaffMeasure(CScore& score, CTrack* track, LONG measure) {
    COndrel* staff = nullptr;
    COndrel* staffMeasure = nullptr;
    if (!score.FindTrackMeasure(measure, track, staff, staffMeasure)) return nullptr;
    // A search that reports success must name both.
    if (!staff || !staffMeasure) KE_INTERNAL_ERROR();
    // An object that is not a CMeasure comes back as null, the same as a measure that was not
    // found.
    return dynamic_cast<CMeasure*>(staffMeasure);
}

CVerticalMeasure* FindVerticalMeasure(CScore& score, LONG measure) {
    // The cast passes a null system through, so one check covers both a missing system and an
    // object of another class.
    auto* system = dynamic_cast<CSystem*>(score.FindSystemOfMeasure(measure));
    return system ? system->GetVerticalMeasure(measure) : nullptr;
}

CChordCell* FindChordCellAt(CMeasure& measure, const CSlice& slice) {
    CCell* cell = measure.FindVerticalObject(kStaffRowKind, slice, RUNTIME_CLASS(CChordCell));
    // The class has to be checked before the static_cast, which does no check of its own.
    if (cell && !cell->IsKindOf(RUNTIME_CLASS(CChordCell))) KE_INTERNAL_ERROR();
    return static_cast<CChordCell*>(cell);
}

CChord* FindChordAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, int voice) {
    CMeasure* m = FindStaffMeasure(score, track, measure);
    CChordCell* cell = m ? FindChordCellAt(*m, slice) : nullptr;
    return cell ? cell->FindChordForVoice(voice) : nullptr;
}

// Tries the single voice, then the preferred one, then the other of upper and lower. With
// kVoiceLower preferred the order is single, lower, upper; with kAnyVoice or kVoiceSingle it is
// single, upper, lower. A rest in the first or second place does not end the search.
CChord* FindSoundingChordAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, int preferredVoice) {
    CMeasure* m = FindStaffMeasure(score, track, measure);
    CChordCell* cell = m ? FindChordCellAt(*m, slice) : nullptr;
    if (!cell) return nullptr;
    auto sounding = [](CChord* c) { return c && !c->IsRest(); };
    CChord* result = cell->FindExactChordOfVoice(kVoiceSingle);
    if (sounding(result)) return result;
    const int preferred = preferredVoice == kVoiceSingle || preferredVoice == kAnyVoice ? kVoiceUpper : preferredVoice;
    result = cell->FindExactChordOfVoice(preferred);
    if (sounding(result)) return result;
    return cell->FindExactChordOfVoice(preferred == kVoiceUpper ? kVoiceLower : kVoiceUpper);
}

// A chord found at the place itself wins; otherwise the neighbours on both sides compete by tick
// distance. If only one side has a chord, that one is taken.
CChord* FindNearestChord(CScore& score, CTrack* track, const CLocation& location, int preferredVoice) {
    if (CChord* here = FindSoundingChordAt(score, track, location.m_measure, location.m_slice, preferredVoice))
        return here;
    auto* next = dynamic_cast<CChord*>(score.FindAdjacentChord(location, track, true, preferredVoice, true, false));
    auto* previous = dynamic_cast<CChord*>(
        score.FindAdjacentChord(location, track, false, preferredVoice, true, false));
    if (!next || !previous) return next ? next : previous;
    CConductor* conductor = score.GetConductor();
    if (!conductor) return next;
    // Both distances are asked from the earlier place to the later, so they can be compared
    // directly. With the previous chord 120 ticks away and the next 240, the previous wins; at 240
    // each the strict comparison picks the next.
    const LONG after = conductor->GetTickDistance(location, next->GetChordLocation());
    const LONG before = conductor->GetTickDistance(previous->GetChordLocation(), location);
    return before < after ? previous : next;
}

CNoteHead* FindNoteHeadAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, int pitch, int voice) {
    CMeasure* m = FindStaffMeasure(score, track, measure);
    CChordCell* cell = m ? FindChordCellAt(*m, slice) : nullptr;
    if (!cell) return nullptr;
    return FindHeadInCell(
        cell, [&](CNoteHead* h) { return PitchMatches(h->GetPitch(), pitch) && VoiceMatches(h->GetVoice(), voice); });
}

// Like FindNoteHeadAt, but the head's step must match exactly: no step value stands for any step.
CNoteHead* FindNoteHeadAtStep(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG step, int voice) {
    CMeasure* m = FindStaffMeasure(score, track, measure);
    CChordCell* cell = m ? FindChordCellAt(*m, slice) : nullptr;
    if (!cell) return nullptr;
    return FindHeadInCell(cell, [&](CNoteHead* h) { return h->m_step == step && VoiceMatches(h->GetVoice(), voice); });
}

// Matches the place stored with the engraved note rather than the slice of the drawn cell, so
// every chord cell of the measure is searched.
CNoteHead* FindNoteHeadByEngravedLocation(CScore& score, CTrack* track, const CLocation& location, int pitch,
                                          int voice) {
    LONG index = location.m_measure;
    // A place before a measure's start is looked for in the measure before: index 5 searches
    // measure 4, while index 0 stays. The comparison below still uses the location as given.
    if (location.m_slice.IsBeforeStart() && index > 0) --index;
    CMeasure* m = FindStaffMeasure(score, track, index);
    if (!m) return nullptr;
    for (CCell* cell : m->GetCellsOfKind(kStaffRowKind)) {
        auto* chords = dynamic_cast<CChordCell*>(cell);
        if (!chords) continue;
        CNoteHead* found = FindHeadInCell(chords, [&](CNoteHead* h) {
            CLocation at;
            // The order matters: GetSliceLocation fills in the place that the last comparison
            // reads, and its failure rules the head out.
            return PitchMatches(h->GetPitch(), pitch) && VoiceMatches(h->GetVoice(), voice) &&
                   h->GetEngraveNote()->GetLinkTrack() == track && h->GetEngraveNote()->GetSliceLocation(at) &&
                   at == location;
        });
        // The answer is the last head of the series the match belongs to, which may be another
        // head than the one matched.
        if (found) return found->GetLastOfSeries();
    }
    return nullptr;
}

// A tie is identified by the head it ends at: voice, pitch and location are all those of the end
// head. The pitch has no wildcard here, so a low byte of 0 matches only a 0.
CTie* FindTieAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, int voice, int pitch) {
    CMeasure* m = FindStaffMeasure(score, track, measure);
    if (!m) return nullptr;
    const CLocation wanted(measure, slice);
    for (COndrel* o : m->GetTies()) {
        auto* tie = dynamic_cast<CTie*>(o);
        CNoteHead* end = tie ? tie->GetEndHead() : nullptr;
        CChord* chord = end ? end->GetChord() : nullptr;
        if (!chord || chord->GetTrack() != track) continue;
        bool engraved = false;
        // The end head need not have an engraved note itself; one anywhere back along the tied
        // heads is enough.
        for (CNoteHead* h = end; h; h = h->GetPreviousTied()) engraved = engraved || h->GetEngraveNote();
        if (!engraved || !VoiceMatches(end->GetVoice(), voice) || BYTE(end->GetPitch()) != BYTE(pitch)) continue;
        if (end->GetHeadLocation() == wanted) return tie;
    }
    return nullptr;
}

CArticulation* FindArticulationAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, int voice) {
    CChord* chord = FindChordAt(score, track, measure, slice, voice);
    return chord ? chord->GetArticulation() : nullptr;
}

CClef* FindClef(CScore& score, CTrack* track, LONG measure, const CSlice& slice) {
    CMeasure* m = FindStaffMeasure(score, track, measure);
    if (!m) return nullptr;
    // Slices at zero or before the clef's place in the order mean the measure's start clef, which
    // has its own look-up.
    if (slice.IsZero() || slice.IsBeforeStartOfKind(kOrderClef)) return DYNAMIC_DOWNCAST(CClef, m->FindStartClef());
    CSlice at = slice;
    // Clefs within the measure are searched under one fixed offset, so the caller's offset is
    // replaced, in a copy because the slice is const.
    at.m_offset = kMidMeasureClefOffset;
    return static_cast<CClef*>(m->FindVerticalObject(kStaffRowKind, at, RUNTIME_CLASS(CClef)));
}

CKeySig* FindKeySig(CScore& score, CTrack* track, LONG measure) {
    CMeasure* m = FindStaffMeasure(score, track, measure);
    return m ? DYNAMIC_DOWNCAST(CKeySig, m->FindKeySignature()) : nullptr;
}

CMeter* FindMeter(CScore& score, CTrack* track, LONG measure) {
    CMeasure* m = FindStaffMeasure(score, track, measure);
    return m ? DYNAMIC_DOWNCAST(CMeter, m->FindMeter()) : nullptr;
}

// Takes no track, since the search runs over the column of the vertical measure; the first barline
// in the column's chain is returned.
CBarline* FindBarline(CScore& score, LONG measure, const CSlice& slice) {
    CVerticalMeasure* vm = FindVerticalMeasure(score, measure);
    CVerticalSlice* column = vm ? vm->GetVerticalSlice(slice, false) : nullptr;
    if (!column) return nullptr;
    for (CVerticalObject* o = column->GetFirstObject(); o; o = o->GetNextInSlice())
        if (o->IsKindOf(RUNTIME_CLASS(CBarline))) return static_cast<CBarline*>(o);
    return nullptr;
}

// Only the measure an ending starts in finds it: one starting at measure 4 is not found by asking
// for 5. The staves are searched in order and the first match is returned.
CEnding* FindEnding(CScore& score, LONG firstMeasure) {
    auto* system = dynamic_cast<CSystem*>(score.FindSystemOfMeasure(firstMeasure));
    if (!system) return nullptr;
    for (CStaff* staff : system->GetStaves())
        for (COndrel* o : staff->GetEndings())
            if (auto* ending = dynamic_cast<CEnding*>(o); ending && ending->m_first == firstMeasure) return ending;
    return nullptr;
}

COndrel* FindCellAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG kind,
                    const CRuntimeClass* cls) {
    CMeasure* m = FindStaffMeasure(score, track, measure);
    if (!m) return nullptr;
    CCell* cell = m->FindVerticalObject(kind, slice, cls);
    // Without a class the check is skipped and whatever cell the search gave is returned.
    if (cell && cls && !cell->IsKindOf(cls)) KE_INTERNAL_ERROR();
    return cell;
}

CTextCell* FindTextCellAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG kind,
                          const CRuntimeClass* cls) {
    // The cast relies on the class check in FindCellAt, so cls must be CTextCell or a class
    // derived from it, and not null.
    return static_cast<CTextCell*>(FindCellAt(score, track, measure, slice, kind, cls));
}

CLyric* FindLyricAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice) {
    return static_cast<CLyric*>(FindCellAt(score, track, measure, slice, kLyricKind, RUNTIME_CLASS(CLyric)));
}

CFingering* FindFingering(CScore& score, CTrack* track, LONG measure, const CSlice& slice) {
    // Fingerings are searched in the same row kind as chords and clefs, so the class is what tells
    // them apart.
    return static_cast<CFingering*>(FindCellAt(score, track, measure, slice, kStaffRowKind, RUNTIME_CLASS(CFingering)));
}

// Compares the engraved link by pointer, so two texts with the same wording in one measure stay
// distinct.
CFreeText* FindFreeText(CScore& score, CTrack* track, LONG measure, const CEngraveFreeTextLink* engraved) {
    CMeasure* staffMeasure = FindStaffMeasure(score, track, measure);
    if (!staffMeasure) return nullptr;
    for (COndrel* o : staffMeasure->GetFreeTexts())
        if (auto* text = dynamic_cast<CFreeText*>(o); text && text->GetEngravedFreeText() == engraved) return text;
    return nullptr;
}

CPageText* FindPageText(CScore& score, LONG page, const CEngravePageTextLink* engraved) {
    // A page that is not there, or is not a CPage, gives null; the texts are then matched by link
    // pointer as in FindFreeText.
    auto* shown = dynamic_cast<CPage*>(score.GetPage(page));
    if (!shown) return nullptr;
    for (COndrel* o : shown->GetPageTexts())
        if (auto* text = dynamic_cast<CPageText*>(o); text && text->GetEngravedPageText() == engraved) return text;
    return nullptr;
}

}  // namespace KE
