/*
 * Answers the layout's questions about slice objects without holding any state of its own. Casts
 * go by runtime class, creators return new objects built on the cell or measure given, and
 * GetOctaveShift asks the engraving services which octave line covers a position.
 */
#include "scrivel/symbols/SliceSymbols.h"

#include "scrivel/foundation/Location.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/EngraveOctaveLink.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"

namespace KE {

namespace {

// As the engraving pass spells the notes under the line: kinds it does not
// know shift nothing.
LONG ShiftOfOctaveKind(LONG kind) {
    // The shift leads from sounding to written pitch: under an 8va a sounding 84 is written as 84
    // - 12 = 72.
    switch (kind) {
    case 0:
        return -12;  // 8va
    case 1:
        return 12;  // 8va bassa
    case 2:
        return -24;  // 15ma
    default:
        return 0;
    }
}

}  // namespace

CSliceSymbols& CSliceSymbols::Instance() {
    // Built at the first call and kept until the program ends, so the reference may be stored.
    static CSliceSymbols instance;
    return instance;
}

CChordCell* CSliceSymbols::AsChordCell(CVerticalObject* object) {
    // IsKindOf also accepts derived classes and makes the static_cast valid; null or another class
    // gives null. AsBarline and AsRest work the same way.
    return object && object->IsKindOf(RUNTIME_CLASS(CChordCell)) ? static_cast<CChordCell*>(object) : nullptr;
}

CBarline* CSliceSymbols::AsBarline(CVerticalObject* object) {
    return object && object->IsKindOf(RUNTIME_CLASS(CBarline)) ? static_cast<CBarline*>(object) : nullptr;
}

CRest* CSliceSymbols::AsRest(CChord* chord) {
    return chord && chord->IsKindOf(RUNTIME_CLASS(CRest)) ? static_cast<CRest*>(chord) : nullptr;
}

CChord* CSliceSymbols::FindChord(CChordCell& cell, LONG voice) { return cell.FindChordForVoice(voice); }

bool CSliceSymbols::HoldsChord(CChordCell& cell, bool rests) {
    // The flag picks what is looked for, rests or chords with notes; an empty cell gives false for
    // both.
    for (CChord* chord : cell.GetChords())
        if (chord->IsRest() == rests) return true;
    return false;
}

std::vector<CNoteHeadPlace> CSliceSymbols::GetNoteHeads(CChordCell& cell) {
    std::vector<CNoteHeadPlace> heads;
    // Steps and pitches are copied, chord by chord, so the list does not follow later changes to
    // the heads.
    for (CChord* chord : cell.GetChords())
        for (CNoteHead* head : chord->GetNoteHeads()) heads.push_back({head->m_step, head->GetPitch()});
    return heads;
}

CChordCell* CSliceSymbols::CreateChordCell(CMeasure& measure, const CSlice& position) {
    return new CChordCell(&measure, position);
}

CChord* CSliceSymbols::CreateChord(CChordCell& cell, LONG voice) { return new CChord(&cell, voice); }

CRest* CSliceSymbols::CreateRest(CChordCell& cell, LONG voice, bool wholeMeasure) {
    auto* rest = new CRest(&cell, voice);
    // Set afterwards because the constructor takes only the cell and the voice.
    rest->m_wholeMeasure = wholeMeasure;
    return rest;
}

LONG CSliceSymbols::GetOctaveShift(const CMeasure& measure, const CSlice& position) {
    CEngraveServices* services = CEngraveServices::Get();
    CTrack* track = measure.GetTrack();
    if (!services || !track) return 0;
    const LONG index = measure.GetMeasureIndex();
    const CLocation at(index, position);
    // The line begun last among those over the position.
    LONG shift = 0;
    auto cover = [&](CEngraveSpanningLink* span) {
        auto* octave = dynamic_cast<CEngraveOctaveLink*>(span);
        // Both ends of the line count as covered. A null span, or one that is no octave line,
        // fails the cast and leaves the shift alone.
        if (!octave || at < span->GetStartLocation() || span->GetEndLocation() < at) return;
        shift = ShiftOfOctaveKind(octave->GetOctaveKind());
    };
    // The line coming from an earlier measure goes first, so one listed in this measure overwrites
    // it. The shifts are not added up: an 8va followed by a covering 8va bassa gives 12, not 0.
    cover(services->FindSpanReachingInto(track, index, ESpanKind::Octave));
    for (CEngraveSpanningLink* span : services->GetSpanningObjects(track, index)) cover(span);
    return shift;
}

}  // namespace KE
