/*
 * Puts ornament signs, grace-note roles, tremolo marks and carry-over ties on the chords of a
 * drawn measure that already has its heads. BuildDrawnOrnaments fetches the ornament spans over
 * the measure, matches chords to them by location, binds heads that stand for notes written
 * elsewhere, makes the signs and last ties the chords to the neighbouring measures. Each sign owns
 * a record that forwards its reads and changes to the engraved ornament, so the sign's settings
 * live there and not in the drawing. ClearDrawnOrnaments takes back the signs only, not the roles,
 * marks, bindings or ties.
 */
#include "scrivel/engravedraw/DrawnOrnaments.h"

#include "scrivel/engravedraw/DrawnOrnamentChords.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "scrivel/engrave/EngraveArpeggio.h"
#include "scrivel/engrave/EngraveGraceNoteGroup.h"
#include "scrivel/engrave/EngraveMordent.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveOrnament.h"
#include "scrivel/engrave/EngraveTremelo.h"
#include "scrivel/engrave/EngraveTrill.h"
#include "scrivel/engrave/EngraveTurn.h"
#include "scrivel/engrave/EngravedMeasure.h"
#include "scrivel/engrave/OrnamentSpans.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/symbols/Arpeggio.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Mordent.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/Trill.h"
#include "scrivel/symbols/Turn.h"

namespace KE {

namespace {

// The engraved ornament behind a drawn sign.
class CEngraveOrnamentRecord : public COrnamentRecord {
public:
    explicit CEngraveOrnamentRecord(CEngraveOrnament& ornament) : m_ornament(ornament) {}

    int GetType() const override { return m_ornament.GetOrnamentType(); }
    void SetType(CUndoManager* undo, int type) override { m_ornament.SetOrnamentType(undo, type); }
    bool GetAccidentals(bool& aboveOnly, bool& belowOnly, int& above, int& below) const override {
        // The engraved order is (no lower, no upper, upper, lower).
        return m_ornament.GetAccidentals(aboveOnly, belowOnly, above, below);
    }
    void SetAccidentals(CUndoManager* undo, int above, int below, bool apply) override {
        m_ornament.SetAccidentals(undo, above, below, apply);
    }
    bool GetWavyLine() const override {
        // The record interface offers a wavy line whatever the ornament is, but only a
        // CEngraveTrill is asked for it: other ornaments read as false, and SetWavyLine leaves
        // them unchanged.
        auto* trill = dynamic_cast<CEngraveTrill*>(&m_ornament);
        return trill && trill->GetWavyLine();
    }
    void SetWavyLine(CUndoManager* undo, bool on) override {
        if (auto* trill = dynamic_cast<CEngraveTrill*>(&m_ornament)) trill->SetWavyLine(undo, on);
    }
    void GetRange(CLocation& start, CLocation& end, bool& inclusive) const override {
        m_ornament.GetRange(start, end, inclusive);
    }
    void Remove(CUndoManager* undo, bool restore, bool pieces, bool main) override {
        m_ornament.Remove(undo, restore, pieces, main);
    }
    void RemoveRestoringNotes(CUndoManager* undo) override { m_ornament.RemoveRestoringNotes(undo); }
    void GetSoundingRange(LONG& first, LONG& last) const override {
        // These starting values form an empty range (first above last) and also mark "no note
        // found" for the fallbacks below. If no notes are found and there is no conductor, the
        // caller receives them as they are and must test first <= last.
        first = 2147483647;
        last = 0;
        bool inclusive = false;
        CLocation start, end;
        m_ornament.GetRange(start, end, inclusive);
        const std::vector<CTrackMeasureSlice*> slices = m_ornament.SlicesOfRange(inclusive);
        // Lower-voice notes do not count towards the range, in step with BuildDrawnOrnaments,
        // which gives lower-voice chords no sign.
        const auto notesOf = [](CTrackMeasureSlice* slice, auto&& take) {
            for (CTrackMeasureNote* n : slice->GetNotes())
                if (auto* note = dynamic_cast<CEngraveNote*>(n);
                    note && OrnamentVoiceOf(note->GetVoice()) != kVoiceLower)
                    take(*note);
        };
        if (!slices.empty()) {
            // Played times are used, not written ones: attacks at 958 and 962 in the first slice
            // give 958, and releases at 1430 and 1445 in the last slice give 1445. Slices between
            // the two are not looked at.
            notesOf(slices.front(), [&](CEngraveNote& n) { first = std::min<LONG>(first, n.GetAttackTime()); });
            notesOf(slices.back(), [&](CEngraveNote& n) { last = std::max<LONG>(last, n.GetReleaseTime()); });
        }
        CConductor* conductor = m_ornament.GetConductor();
        if (!conductor) return;
        // Each end falls back by itself to its written location, so a range whose last slice has
        // no usable note still keeps the played start.
        if (first == 2147483647) first = conductor->GetTickOfLocation(start);
        if (last == 0) last = conductor->GetTickOfLocation(end);
    }

private:
    // Held by reference: the ornament must outlive this record, and so also the sign the record is
    // moved into.
    CEngraveOrnament& m_ornament;
};

// The caller only tests the result for null and never deletes it; the sign is reached later
// through the chord's GetOrnament. The paired types share one class, which can tell them apart
// through the record's GetType.
COrnament* MakeSign(CChord& chord, CEngraveOrnament& ornament) {
    std::unique_ptr<COrnamentRecord> record = MakeOrnamentRecord(ornament);
    switch (ornament.GetOrnamentType()) {
    case kOrnamentTrill:
    case kOrnamentTrillWavy:
        return new CTrill(&chord, &ornament, std::move(record));
    case kOrnamentTurnAtNote:
    case kOrnamentTurnAfterNote:
        return new CTurn(&chord, &ornament, std::move(record));
    case kOrnamentMordentUp:
    case kOrnamentMordentDown:
        return new CMordent(&chord, &ornament, std::move(record));
    case kOrnamentArpeggioUp:
    case kOrnamentArpeggioDown:
        return new CArpeggio(&chord, &ornament, std::move(record));
    default:
        // Types without a sign here end up with null, and the unused record is freed on return.
        return nullptr;
    }
}

// Returns the chords as a separate list, rests included, so callers filter rests themselves where
// they matter.
std::vector<CChord*> ChordsOf(const CMeasure& measure) {
    std::vector<CChord*> chords;
    for (CCell* cell : measure.GetCellsOfKind(kStaffRowKind))
        if (auto* chordCell = dynamic_cast<CChordCell*>(cell))
            for (CChord* chord : chordCell->GetChords()) chords.push_back(chord);
    return chords;
}

// A shown note carried on into a later measure of its figure is tied to the
// head that shows it again at that measure's start.
void TieContinuations(CMeasure& before, CMeasure& after, const std::vector<SOrnamentSpan>& spans) {
    for (CChord* later : ChordsOf(after)) {
        // Only a chord at tick 0 can continue a figure across the barline, so the rest are dropped
        // before the span lookup.
        if (later->IsRest() || later->GetSlice().ToTicks() != 0) continue;
        const SOrnamentSpan* s = OrnamentAt(spans, later->GetChordLocation());
        if (!s || !s->IsLaterMeasureStart(later->GetChordLocation())) continue;
        for (CChord* earlier : ChordsOf(before)) {
            if (earlier->IsRest() || earlier->m_voice != later->m_voice) continue;
            const CLocation at = earlier->GetChordLocation();
            // The tie may leave from the figure's start or from an earlier continuation. For a
            // figure starting at tick 480 of measure 3, tick 0 of measure 4 ties back to tick 480,
            // and tick 0 of measure 5 ties back to tick 0 of measure 4.
            if (!(at == s->start || (s->start < at && at.m_slice.ToTicks() == 0))) continue;
            TieOrnamentContinuation(*earlier, *later);
        }
    }
}

// The notes a chord shows away from their own place (an arpeggio's spread
// notes, a turn's main note, a tremolo's second chord) for the heads the
// drawn measure could not bind, in the written order of those heads.
void BindShownNotes(CChord& chord, const SWrittenMeasure& w, CTrackMeasure& measure, const SOrnamentSpan& s) {
    const LONG position = chord.GetSlice().ToTicks();
    const int voice = OrnamentVoiceOf(chord.m_voice);
    // There is no early exit from the search, so if several written chords share the position and
    // voice, the last one is used.
    const SWrittenChord* written = nullptr;
    for (const SWrittenChord& c : w.chords)
        if (!c.rest && c.position == position && OrnamentVoiceOf(c.voice) == voice) written = &c;
    if (!written) return;
    const std::map<OrnamentNoteKey, CEngraveNote*> here = EngravedNotesOf(measure);
    const std::vector<CTrackMeasureSlice*> slices = s.ornament->SlicesOfRange(s.inclusive);
    std::vector<CEngraveNoteLink*> notes;
    for (const SWrittenHead& h : written->heads) {
        // A head with its own note at this place was bound already. If 60, 64 and 67 are written
        // at tick 0 but only 60 is engraved there, the list holds the notes for 64 and 67.
        if (here.count(OrnamentNoteKey(position, voice, h.pitch))) continue;
        CEngraveNote* found = nullptr;
        // The first match in slice order wins. Tie continuations are passed over so that the head
        // is bound to the note that starts the sound.
        for (CTrackMeasureSlice* slice : slices)
            for (CTrackMeasureNote* n : slice->GetNotes())
                if (!found && n->GetPitch() == h.pitch && OrnamentVoiceOf(n->GetVoice()) == voice &&
                    !n->IsTieContinuation())
                    found = dynamic_cast<CEngraveNote*>(n);
        // A null is pushed too: BindUnboundHeads pairs heads and notes by order, and dropping the
        // entry would shift every later note onto the wrong head.
        notes.push_back(found);
    }
    if (!notes.empty()) BindUnboundHeads(chord, notes);
}

}  // namespace

std::unique_ptr<COrnamentRecord> MakeOrnamentRecord(CEngraveOrnament& ornament) {
    return std::make_unique<CEngraveOrnamentRecord>(ornament);
}

void BuildDrawnOrnaments(CMeasure& measure, CTrackMeasure& trackMeasure, const SEngravedMeasure& engraved,
                         COndrelDC* dc) {
    CTrack* track = trackMeasure.GetTrack();
    if (!track) return;
    const int index = trackMeasure.GetIndex();
    const std::vector<SOrnamentSpan> spans = OrnamentsOver(*track, index);
    if (spans.empty()) return;
    for (CChord* chord : ChordsOf(measure)) {
        if (chord->IsRest()) continue;
        const CLocation at = chord->GetChordLocation();
        // Grace-note groups are tested before the voice check, so small chords of the lower voice
        // get their role too. They take no sign from this loop.
        if (const SOrnamentSpan* g = GroupAt(spans, at)) {
            chord->m_ornamentKind = g->group->GetChordRole(at);
            chord->m_ornamentGroup = &g->group->GetLink();
            continue;
        }
        if (chord->m_voice == kVoiceLower) continue;
        const SOrnamentSpan* s = OrnamentAt(spans, at);
        if (!s) continue;
        CEngraveOrnament& ornament = *s->ornament;
        chord->m_performanceKind = s->type;
        // Binding comes before the sign and the accidental refresh because it can reorder heads by
        // pitch, and GetTopHeadLetter below depends on which head is on top.
        BindShownNotes(*chord, engraved.written, trackMeasure, *s);
        if (s->type == kOrnamentTremoloSingle || s->type == kOrnamentTremoloPair) {
            chord->m_twoChordTremolo = s->type == kOrnamentTremoloPair;
            // In a pair starting at tick 0, the chord at tick 0 gets false and a chord at tick 480
            // gets true. A single tremolo sets both flags to false.
            chord->m_secondTremoloChord = s->type == kOrnamentTremoloPair && !(at == s->start);
            continue;
        }
        const bool trill = s->type == kOrnamentTrill || s->type == kOrnamentTrillWavy;
        // A trill's sign goes on where a later measure takes it up; the other
        // signs stand at the start only.
        if (!(at == s->start) && !(trill && s->IsLaterMeasureStart(at))) continue;
        if (!MakeSign(*chord, ornament)) continue;
        // Worked out at the start chord only, so a trill continued in a later measure does not
        // repeat it. The request is cleared even when no letter could be read, and the change is
        // made without an undo manager.
        if (at == s->start && ornament.NeedsAccidentalRefresh()) {
            char letter = ' ';
            int step = 0;
            if (GetTopHeadLetter(*chord, letter, step)) ornament.RefreshAccidentals(nullptr, letter, step);
            ornament.ClearAccidentalRefresh();
        }
    }
    // Ties into this measure's continuations, and out of it into the next one's.
    if (CScore* score = measure.FindScore()) {
        // Both neighbours are tried because either may be drawn before this one; whichever comes
        // second makes the ties. Repeating the step is harmless, since tied heads keep their ties.
        if (CMeasure* before = index > 0 ? FindStaffMeasure(*score, track, index - 1) : nullptr)
            TieContinuations(*before, measure, spans);
        // The lookup goes by the later chord's location, so the spans must be those of the next
        // measure, not this one's.
        if (CMeasure* after = FindStaffMeasure(*score, track, index + 1))
            TieContinuations(measure, *after, OrnamentsOver(*track, index + 1));
    }
    (void)dc;
}

void ClearDrawnOrnaments(CMeasure& measure) {
    for (CChord* chord : ChordsOf(measure))
        if (COndrel* sign = chord->GetOrnament()) {
            // The chord lets go of the sign before it is deleted, so it is not left pointing at
            // it.
            chord->SetOrnament(nullptr, true);
            sign->DeleteHierarchy(false, true, 0, 0);
        }
}

}  // namespace KE
