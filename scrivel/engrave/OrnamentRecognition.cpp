#include "scrivel/engrave/OrnamentRecognition.h"

#include <cstdlib>
#include <vector>

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/EngraveOrnament.h"
#include "scrivel/engrave/OrnamentDriver.h"
#include "scrivel/engrave/OrnamentNotes.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

namespace {

// A run needs this many notes up to its last note that ends on the plain grid.
constexpr int kShortestRun = 8;
// An eighth note: a longer note, or a longer gap between attacks, breaks a run.
constexpr LONG kRunBreakTicks = 240;
// The widest step (semitones) between the two notes of a trill.
constexpr int kTrillStep = 2;
// Two chords alternating at a 32nd or slower are a written-out figure that a
// player reads note by note, not a tremolo.
constexpr LONG kSlowestTremoloPairStep = 60;

std::vector<int> PitchesOf(const CTrackMeasureSlice* slice) {
    std::vector<int> out;
    for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice()) out.push_back(n->GetPitch());
    return out;
}

class CMeasureScan {
public:
    CMeasureScan(CUndoManager* undo, CTrack& track, bool trills, bool tremolos)
        : m_undo(undo), m_track(track), m_trills(trills), m_tremolos(tremolos) {}

    void Run(const std::vector<CTrackMeasureSlice*>& slices, const CMeterDef& meter);

private:
    bool AnyOn() const { return m_t || m_s || m_p; }
    bool Enough() const { return m_n - m_k >= kShortestRun; }
    void Add(int type);
    void Note(CTrackMeasureSlice* s, LONG t, const CMeterDef& meter);

    CUndoManager* m_undo;
    CTrack& m_track;
    const bool m_trills, m_tremolos;
    bool m_t = false, m_s = false, m_p = false;
    CLocation m_q, m_r;
    CTrackMeasureSlice* m_a = nullptr;
    CTrackMeasureSlice* m_b = nullptr;
    int m_n = 0, m_k = 0;
    LONG m_prevTick = -1920;
};

// The second chord of a pair stands at the middle of the span, which a tuplet
// zone there has no place for: such a run stays written out.
bool SpansTuplet(const CTrackMeasureSlice& first, const CLocation& from, const CLocation& to) {
    const CTrackMeasure* measure = first.GetTrackMeasure();
    if (!measure) return false;
    const CSlice end = to.m_measure > from.m_measure ? measure->GetLength() : to.m_slice;
    for (CTrackMeasureZone* z = measure->GetFirstZone(); z; z = z->GetNext())
        if (z->IsTuplet() && z->GetStart() < end && from.m_slice < z->GetEndSlice()) return true;
    return false;
}

void CMeasureScan::Add(int type) {
    if (type == kOrnamentTremoloPair && SpansTuplet(*m_a, m_q, m_r)) return;
    SOrnamentRecord r;
    r.start = r.anchor = m_q;
    r.end = m_r;
    r.type = type;
    // A refusal leaves the notes as they are.
    AddEngraveOrnament(m_undo, m_track, r);
}

void CMeasureScan::Note(CTrackMeasureSlice* s, LONG t, const CMeterDef& meter) {
    CEngraveNote* top = TopNoteOf(s);
    const int p = top->GetPitch();
    const LONG g = top->GetWrittenLength(1);
    if (m_n == 0) {
        const LONG position = s->GetValue().ToTicks();
        if (s->GetValue().IsOnGridOf15() && meter.GetBeatUnitAt(position, false) >= 4 * g) {
            m_t = m_trills;
            m_s = m_p = m_tremolos;
            m_q = s->GetLocation();
            m_a = s;
            m_n = 1;
            m_k = 0;
        }
        return;
    }
    const bool breaks = top->GetPrevPiece() || g >= kRunBreakTicks || t - m_prevTick >= kRunBreakTicks;
    const int pitchA = TopNoteOf(m_a)->GetPitch();
    bool grown = false;
    if (m_s) {
        if (!breaks && p == pitchA) {
            ++m_n;
            m_t = m_p = false;
            grown = true;
        } else {
            if (Enough()) {
                Add(kOrnamentTremoloSingle);
                m_t = m_p = false;
            }
            m_s = false;
        }
    }
    if (!grown && m_t) {
        const bool single = s->GetFirstNote() && !s->GetFirstNote()->GetNextInSlice();
        if (single && m_n == 1) {
            if (breaks || std::abs(p - pitchA) > kTrillStep) {
                m_t = false;
            } else {
                m_n = 2;
                m_p = false;
                grown = true;
            }
        } else if (single && !breaks && p == TopNoteOf(m_n % 2 == 0 ? m_a : m_b)->GetPitch()) {
            ++m_n;
            grown = true;
        } else {
            if (Enough()) {
                Add(kOrnamentTrillWavy);
                m_s = m_p = false;
            }
            m_t = false;
        }
    }
    if (!grown && m_p) {
        const bool fast = t - m_prevTick < kSlowestTremoloPairStep;
        if (m_n == 1) {
            m_n = fast ? 2 : m_n;
            m_p = fast;
            grown = fast;
        } else {
            const std::vector<int> mine = PitchesOf(s);
            const std::vector<int> other = PitchesOf(m_n % 2 == 0 ? m_a : m_b);
            if (breaks || !fast || mine != other) {
                if (Enough()) {
                    Add(kOrnamentTremoloPair);
                    m_s = m_t = false;
                }
                m_p = false;
            } else if (m_n == 2 && mine.size() == 1 && std::abs(p - TopNoteOf(m_b)->GetPitch()) <= kTrillStep) {
                // That is a trill, not a tremolo.
                m_p = false;
            } else {
                ++m_n;
                grown = true;
            }
        }
    }
    if (AnyOn()) {
        CLocation end = s->GetLocation();
        m_track.GetConductor()->OffsetLocation(end, g);
        if (end.m_slice.IsOnGridOf15()) {
            m_r = end;
            m_k = 0;
        } else {
            ++m_k;
        }
    }
}

void CMeasureScan::Run(const std::vector<CTrackMeasureSlice*>& slices, const CMeterDef& meter) {
    CConductor* conductor = m_track.GetConductor();
    int prev = -1, prevPrev = -1;
    for (size_t i = 0; i < slices.size();) {
        CTrackMeasureSlice* s = slices[i];
        const LONG t = conductor->GetTickOfLocation(s->GetLocation());
        // A slice without notes is passed over: it is no second note.
        if (m_n == 1 && TopNoteOf(s)) m_b = s;
        if (TopNoteOf(s)) Note(s, t, meter);
        if (!AnyOn() && m_n >= 1 && prev != prevPrev) {
            // The run is over; its last note may begin the next one.
            m_a = nullptr;
            m_n = m_k = 0;
            prevPrev = prev;
            i = size_t(prev);
            continue;
        }
        prevPrev = prev;
        prev = int(i);
        m_prevTick = t;
        ++i;
    }
    if (!Enough()) return;
    if (m_s)
        Add(kOrnamentTremoloSingle);
    else if (m_t)
        Add(kOrnamentTrillWavy);
    else if (m_p)
        Add(kOrnamentTremoloPair);
}

}  // namespace

void RecognizeOrnaments(CUndoManager* undo, CTrack& track, const CLocation& from, const CLocation& to, bool findTrills,
                        bool findTremolos) {
    if (track.IsDrumTrack()) findTrills = false;
    CConductor* conductor = track.GetConductor();
    if ((!findTrills && !findTremolos) || !conductor) return;
    for (int m = from.m_measure; m <= to.m_measure; ++m) {
        // A measure of nothing kept as its state has no notes to run.
        CTrackMeasure* measure = track.GetHeldMeasure(m);
        if (!measure) continue;
        const CLocation first = m == from.m_measure ? from : CLocation(m, g_sliceZero);
        const CLocation last = m == to.m_measure ? to : CLocation(m, measure->GetLength());
        std::vector<CTrackMeasureSlice*> slices;
        for (CTrackMeasureSlice* s = measure->GetFirstSlice(); s; s = s->GetNext()) {
            const CLocation at = s->GetLocation();
            if (at >= first && at <= last) slices.push_back(s);
        }
        CMeasureScan scan(undo, track, findTrills, findTremolos);
        scan.Run(slices, measure->GetMeter());
    }
}

}  // namespace KE
