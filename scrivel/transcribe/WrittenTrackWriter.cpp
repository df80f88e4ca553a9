#include "scrivel/transcribe/WrittenTrackWriter.h"

#include <algorithm>
#include <vector>

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveOctave.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureArray.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackMidMeasureClef.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {

// Played notes the run merged into another of their pitch, or dropped
// because they were left without a written length.
void settlePlayedNotes(const CWrittenTrack& written, CUndoManager* undo) {
    for (const SMergedNote& m : written.GetMergedNotes()) {
        if (m.keeper && m.keeper->GetNoteOff() && m.keeper->GetNoteOffTime() < m.releaseTick)
            m.keeper->SetNoteOffTime(undo, m.releaseTick, true);
        if (m.absorbed) m.absorbed->Delete(undo);
    }
    for (const auto& n : written.GetNotes())
        if (n->deleted && n->event) n->event->Delete(undo);
}

// The written zones tile the measure; a split stretch has an upper and a
// lower zone from the same start.
void writeZones(CTrackMeasure& measure, const CWrittenMeasure& m, CUndoManager* undo) {
    CTrackMeasureZone* first = measure.GetFirstZone();
    if (!first) KE_INTERNAL_ERROR();
    while (CTrackMeasureZone* extra = first->GetNext()) extra->Delete(undo, 1);
    bool firstUsed = false;
    for (const CWrittenZone& z : m.GetZones()) {
        const CSlice start = CSlice::FromTicks(z.start);
        const int group = z.split ? kVoiceUpper : kVoiceSingle;
        if (!firstUsed) {
            if (first->GetVoiceGroup() != group) first->SetVoiceGroup(undo, group);
            if (first->GetTupletNumber() != z.tuplet) first->SetTupletNumber(undo, z.tuplet);
            firstUsed = true;
        } else {
            new CTrackMeasureZone(undo, &measure, start, group, z.tuplet);
        }
        if (z.split) new CTrackMeasureZone(undo, &measure, start, kVoiceLower, z.tuplet);
    }
}

// The transcription's clef changes replace the measure's earlier ones.
void writeClefChanges(CTrackMeasure& measure, const CWrittenMeasure& m, CUndoManager* undo) {
    while (CTrackMidMeasureClef* old = measure.GetFirstMidMeasureClef()) old->Delete(undo, 1);
    for (const CWrittenMeasure::SClefChange& c : m.clefChanges)
        new CTrackMidMeasureClef(undo, CTrackMidMeasureClef::AsClefPosition(CSlice::FromTicks(c.tick)), c.clef,
                                 &measure);
    if (!m.clefChanges.empty()) measure.MarkDirty();
}

// Like the clef changes, the transcription's octave lines replace the
// measure's earlier ones.
void writeOctaveLines(CTrackMeasure& measure, const CWrittenMeasure& m, CUndoManager* undo) {
    std::vector<CEngraveOctave*> old;
    for (CTrackMeasureSpanningObject* o = measure.GetFirstSpanningObject(); o; o = o->GetNextInMeasure())
        if (auto* line = dynamic_cast<CEngraveOctave*>(o)) old.push_back(line);
    for (CEngraveOctave* line : old) line->Delete(undo, 1);
    CTrack* track = measure.GetTrack();
    CConductor* conductor = track ? track->GetConductor() : nullptr;
    if (!conductor) return;
    for (const CWrittenMeasure::SOctaveLine& l : m.octaveLines) {
        auto* line = new CEngraveOctave(undo, &measure, CSlice::FromTicks(l.tick), 0);
        line->SetKind(undo, l.kind);
        line->SetEndLocation(undo, conductor->GetLocationOfTick(line->GetStartTick() + l.length));
    }
}

void writeSlices(CTrackMeasure& measure, const CWrittenMeasure& m, CUndoManager* undo) {
    for (const auto& s : m.GetSlices()) {
        CTrackMeasureSlice* slice = measure.FindOrCreateSlice(CSlice::FromTicks(s->GetTick()), undo,
                                                              CreateMissing::Yes);
        if (!slice) KE_INTERNAL_ERROR();
        for (const CWrittenSegment* p : s->GetPieces()) {
            const CWrittenNote* note = p->note;
            if (!note->event) KE_INTERNAL_ERROR();
            auto* piece = new CEngraveNote(undo, slice, note->end.ToLocation(), note->event, p->voice);
            if (p->IsTied()) piece->SetTiedFromPrevious(undo, 1);
            if (note->unclippedEnd.IsDefined()) piece->SetUnclippedEnd(note->unclippedEnd.ToLocation());
        }
        slice->SetNoteEndMarks(static_cast<BYTE>(s->endMarks));
        for (int v = kWrittenVoiceSingle; v <= kWrittenVoiceLower; ++v)
            if (s->restMarks & (1u << v)) slice->SetRestMark(v, 1);
    }
}

// A written measure that leaves its track measure a measure of nothing: no
// notes, clef changes or octave lines, and one zone at most, not split.
bool writesNothing(const CWrittenMeasure& m) {
    const auto& zones = m.GetZones();
    return m.GetSlices().empty() && m.clefChanges.empty() && m.octaveLines.empty() && zones.size() <= 1 &&
           (zones.empty() || !zones.front().split);
}

// Two such measures change a measure of nothing alike.
bool writesAlike(const CWrittenMeasure& a, const CWrittenMeasure& b) {
    const auto tupletOf = [](const CWrittenMeasure& m) {
        return m.GetZones().empty() ? -1 : m.GetZones().front().tuplet;
    };
    const SWrittenKey &x = a.key, &y = b.key;
    return a.clef == b.clef && tupletOf(a) == tupletOf(b) && x.set == y.set &&
           (!x.set || (x.key.m_count == y.key.m_count && x.key.m_kind == y.key.m_kind &&
                       x.givenAsWritten == y.givenAsWritten && x.keyChange == y.keyChange));
}

// What writing such a measure does to the measure of nothing kept as `state`
// (see writeZones; its clef changes and octave lines are none before and after).
void writeBlank(SBlankMeasureState& state, const CWrittenMeasure& m, int transposition) {
    if (state.clef != m.clef) {
        state.clef = std::uint16_t(m.clef);
        state.dirty = 1;
    }
    if (!m.GetZones().empty()) {
        const CWrittenZone& z = m.GetZones().front();
        state.zoneVoiceGroup = std::int8_t(kVoiceSingle);
        state.zoneTuplet = std::int16_t(z.tuplet);
    }
    WriteTranscribedKey(state, transposition, m.key);
}

}  // namespace

void WriteTranscribedTrack(CTrack& track, const CWrittenTrack& written, CUndoManager* undo,
                           bool keepBlankMeasuresAsState) {
    settlePlayedNotes(written, undo);
    // Notes that sound past the song's last measure get measures of its last meter.
    if (CConductor* conductor = track.GetConductor()) {
        const int missing = written.GetMeasureCount() - conductor->GetMeasureCount();
        if (missing > 0) conductor->AppendMeasures(missing, FinalBarline::MovesToEnd, nullptr, nullptr);
    }
    CTrackMeasureArray* kept = keepBlankMeasuresAsState && !undo ? track.GetMeasureArray() : nullptr;
    const int transposition = track.GetTransposition();
    const SBlankMeasureState* runBefore = nullptr;
    const CWrittenMeasure* runMeasure = nullptr;
    SBlankMeasureState runAfter;
    for (int i = 0; i < written.GetMeasureCount(); ++i) {
        const CWrittenMeasure& m = *written.GetMeasure(i);
        if (kept && writesNothing(m)) {
            if (i >= kept->GetSize()) {
                // New measures that end alike, at once, as long as each
                // starts as the one before it did: a new measure takes the
                // key of the one before as written (the clef any way: the
                // writing sets it).
                int last = i;
                while (last + 1 < written.GetMeasureCount() && !written.GetMeasure(last)->key.set &&
                       writesNothing(*written.GetMeasure(last + 1)) && writesAlike(*written.GetMeasure(last + 1), m))
                    ++last;
                SBlankMeasureState state = kept->GetNewMeasureState();
                writeBlank(state, m, transposition);
                kept->AppendBlankMeasures(last, state);
                i = last;
                continue;
            }
            if (const SBlankMeasureState* before = kept->GetState(i)) {
                // A run of one state written alike comes out alike: worked out once.
                if (before != runBefore || !writesAlike(m, *runMeasure)) {
                    runAfter = *before;
                    writeBlank(runAfter, m, transposition);
                    runBefore = before;
                    runMeasure = &m;
                }
                if (!(runAfter == *before)) kept->SetState(i, runAfter);
                continue;
            }
        }
        CTrackMeasure* measure = track.GetMeasure(i, undo, CreateMissing::Yes);
        if (!measure) KE_INTERNAL_ERROR();
        if (measure->GetClef() != m.clef) measure->SetClef(undo, m.clef);
        writeClefChanges(*measure, m, undo);
        writeOctaveLines(*measure, m, undo);
        writeZones(*measure, m, undo);
        writeSlices(*measure, m, undo);
        WriteTranscribedKey(*measure, m.key, undo);
    }
}

void WriteTranscribedKey(CTrackMeasure& measure, const SWrittenKey& key, CUndoManager* undo) {
    if (!key.set) return;
    measure.SetKeySignature(undo, int(key.key.m_count), int(key.key.m_kind), key.givenAsWritten);
    if (measure.GetKeyChangeFlag() != key.keyChange) measure.SetKeyChangeFlag(undo, key.keyChange != 0);
}

void WriteTranscribedKey(SBlankMeasureState& state, int transposition, const SWrittenKey& key) {
    if (!key.set) return;
    CTrackMeasure::SetKeySignatureOf(state, transposition, int(key.key.m_count), int(key.key.m_kind),
                                     key.givenAsWritten);
    if (state.keyChange != key.keyChange) state.keyChange = key.keyChange != 0;
}

}  // namespace KE
