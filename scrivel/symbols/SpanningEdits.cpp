/*
 * Adds, finds and converts marks that span a stretch of the score, with each change wrapped in one
 * undo step. The add functions hand AddMark a kind and a small lambda; AddMark checks that the
 * place is shown, creates the engraved span, lets the lambda set its fields, then makes a drawn
 * piece and selects it. The finders search the drawn pieces of one system. The two pedal
 * conversions trade marks for controller events and back: the values one writes, 127 and 0, lie on
 * either side of the threshold the other reads by.
 */
#include "scrivel/symbols/SpanningEdits.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "scrivel/events/EventContinuous.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ScoreSong.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Crescendo.h"
#include "scrivel/symbols/EngraveCrescendoLink.h"
#include "scrivel/symbols/EngraveOctaveLink.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/EngraveShapeLink.h"
#include "scrivel/symbols/Octave.h"
#include "scrivel/symbols/Pedal.h"
#include "scrivel/symbols/ScoreEditSupport.h"
#include "scrivel/symbols/Shape.h"

namespace KE {

namespace {

// A new hairpin's end stands this far left of its location.
constexpr LONG kNewHairpinEndXOffset = -64;
// Sustain values above this press the pedal.
constexpr int kPedalReleaseMax = 62;
// A press must be held longer than this to make a mark.
constexpr LONG kShortestPedalTicks = 120;

// Runs one change as an undo step of the song. A result that says nothing
// changed takes the empty step back; an engine refusal rolls the step back
// and is raised again; a step the song's end of edit refused gives nothing.
template <class R>
R RunSpanEdit(CScore& score, const char* name, LONG measure, const std::function<R()>& change) {
    score.BeginEdit(name, 0, false);
    R result{};
    try {
        result = change();
    } catch (const COndrelException&) {
        score.AbortEdit(measure);
        throw;
    }
    // R is a pointer or a count here, so null and 0 both mean that nothing was done, and no empty
    // step is left behind.
    if (!result) {
        score.AbortEdit(measure);
        return R{};
    }
    // A refused end gives R{} although the change had a result, so that a piece from a step that
    // did not stand never reaches the caller.
    return score.EndEdit(measure, true) ? result : R{};
}

// Adds the engraved mark of the kind, lets `fill` set what its kind needs,
// gives it its piece in the system that shows the place and offers that to
// the selection.
CSpanningObject* AddMark(CScore& score, const char* name, CTrack* track, const CLocation& at, ESpanKind kind,
                         LONG yOffset, const std::function<void(CEngraveSpanningLink&, CUndoManager*)>& fill) {
    // Layout must stand still before the system is looked up, since the piece made below goes into
    // that same system.
    score.StopLayoutThread();
    CEngraveServices* services = CEngraveServices::Get();
    CSystem* system = SystemOf(score, at.m_measure);
    // These checks come before the step is opened, so a place that is not laid out, or a system
    // without the track's staff, returns null with no undo step begun.
    if (!services || !track || !system || !system->FindStaffOfTrack(track)) return nullptr;
    return RunSpanEdit<CSpanningObject*>(score, name, at.m_measure, [&]() -> CSpanningObject* {
        CUndoManager* undo = SongUndo(score);
        CEngraveSpanningLink* span = services->AddSpan(undo, track, at, kind, yOffset);
        if (!span) return nullptr;
        // The fields are set before the piece is made, so the piece starts out from the finished
        // span.
        fill(*span, undo);
        // The system shows the track and holds the measure: the piece is made.
        CSpanningObject* piece = CSpanningObject::MakePiece(*system, span);
        if (!piece) KE_INTERNAL_ERROR();
        std::unique_ptr<COndrelPtr> handle(piece->CreatePtr());
        score.SelectPtrIfAllowed(handle.get());
        return piece;
    });
}

// The class given to the search makes the cast valid. Of several marks with the same start, the
// one whose start height is nearest to startYOffset is returned.
template <class T>
T* FindMarkAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG startYOffset) {
    CSystem* system = SystemOf(score, measure);
    if (!system) return nullptr;
    return static_cast<T*>(
        CSpanningObject::FindSpanAt(*system, track, CLocation(measure, slice), startYOffset, T::GetThisClass()));
}

template <class Link>
Link& LinkOf(CEngraveSpanningLink& span) {
    auto* link = dynamic_cast<Link*>(&span);
    if (!link) KE_INTERNAL_ERROR();
    return *link;
}

// The engraved pedal mark starting exactly at the place, found whether or
// not the pages show it yet.
CEngraveSpanningLink* EngravedPedalAt(CEngraveServices& services, CTrack* track, const CLocation& at) {
    for (CEngraveSpanningLink* span : services.GetSpanningObjects(track, at.m_measure))
        if (span->GetSpanKind() == ESpanKind::Pedal && span->GetStartLocation() == at) return span;
    return nullptr;
}

void InsertSustain(CUndoManager* undo, CTrack* track, LONG tick, int value, bool replace) {
    InsertContinuousEvent(undo, RUNTIME_CLASS(CEventControlChange), kSustainController, track, std::int32_t(tick),
                          value, replace);
}

}  // namespace

CCrescendo* AddHairpin(CScore& score, CTrack* track, const CLocation& at, LONG yOffset, LONG xOffset) {
    return static_cast<CCrescendo*>(AddMark(score, "Add Hairpin", track, at, ESpanKind::Crescendo, yOffset,
                                            [&](CEngraveSpanningLink& span, CUndoManager* undo) {
                                                span.SetEndLocation(undo, at);
                                                span.SetEndYOffset(undo, yOffset);
                                                span.SetStartXOffset(undo, xOffset);
                                                span.SetEndXOffset(undo, kNewHairpinEndXOffset);
                                                auto& hairpin = LinkOf<CEngraveCrescendoLink>(span);
                                                hairpin.SetDiminuendo(undo, false);
                                                hairpin.SetOpening(undo, CCrescendo::kDefaultOpening);
                                            }));
}

CCrescendo* FindHairpinAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG startYOffset) {
    return FindMarkAt<CCrescendo>(score, track, measure, slice, startYOffset);
}

COctave* AddOctaveLine(CScore& score, CTrack* track, const CLocation& at, LONG yOffset, LONG xOffset, LONG kind) {
    return static_cast<COctave*>(AddMark(score, "Add 8va", track, at, ESpanKind::Octave, yOffset,
                                         [&](CEngraveSpanningLink& span, CUndoManager* undo) {
                                             span.SetStartXOffset(undo, xOffset);
                                             LinkOf<CEngraveOctaveLink>(span).SetOctaveKind(undo, kind);
                                         }));
}

COctave* FindOctaveLineAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG startYOffset) {
    return FindMarkAt<COctave>(score, track, measure, slice, startYOffset);
}

CPedal* AddPedal(CScore& score, CTrack* track, const CLocation& at, LONG xOffset) {
    if (FindPedalAt(score, track, at.m_measure, at.m_slice)) return nullptr;
    return static_cast<CPedal*>(
        AddMark(score, "Add Pedal", track, at, ESpanKind::Pedal, 0,
                [&](CEngraveSpanningLink& span, CUndoManager* undo) { span.SetStartXOffset(undo, xOffset); }));
}

CPedal* FindPedalAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice) {
    // New pedals are made at height 0, so that is the height searched for; one at another height
    // is still found, since the search takes the nearest.
    return FindMarkAt<CPedal>(score, track, measure, slice, 0);
}

CShape* AddShape(CScore& score, CTrack* track, const CLocation& at, LONG yOffset, LONG xOffset, LONG style,
                 LONG anchor) {
    return static_cast<CShape*>(AddMark(score, "Add Line", track, at, ESpanKind::Shape, yOffset,
                                        [&](CEngraveSpanningLink& span, CUndoManager* undo) {
                                            span.SetStartXOffset(undo, xOffset);
                                            auto& shape = LinkOf<CEngraveShapeLink>(span);
                                            shape.SetShapeStyle(undo, style);
                                            shape.SetShapeAnchor(undo, anchor);
                                        }));
}

CShape* FindShapeAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG startYOffset) {
    return FindMarkAt<CShape>(score, track, measure, slice, startYOffset);
}

int PedalsToControllers(CScore& score) {
    struct Mark {
        CTrack* track;
        LONG start, end;
    };
    std::vector<Mark> marks;
    LONG firstMeasure = 0;
    POSITION pos = nullptr;
    for (COndrel* o = score.GetFirstSelected(pos); o; o = score.GetNextSelected(pos)) {
        auto* pedal = dynamic_cast<CPedal*>(o);
        if (!pedal || !pedal->HasSpan()) continue;
        Mark mark{pedal->GetStartTrack(), 0, 0};
        pedal->GetSpanTicks(mark.start, mark.end);
        if (marks.empty() || pedal->GetStartLocation().m_measure < firstMeasure)
            firstMeasure = pedal->GetStartLocation().m_measure;
        marks.push_back(mark);
    }
    if (marks.empty()) return 0;
    score.StopLayoutThread();
    return RunSpanEdit<int>(score, "Create Perdal Performance", firstMeasure, [&] {
        CUndoManager* undo = SongUndo(score);
        // Per track and tick: whether a mark ends there and whether one starts.
        // Where one mark ends and the next starts, the release goes first and
        // the press after it, so that both are heard and read back.
        std::map<std::pair<CTrack*, LONG>, std::pair<bool, bool>> ticks;
        // Marks from 0 to 480 and from 480 to 960 give three entries: 0 starts, 480 ends and
        // starts, 960 ends. The map walks a track's ticks in rising order, so the events are a
        // press at 0, a release and a press at 480, and a release at 960.
        for (const Mark& m : marks) {
            ticks[{m.track, m.start}].second = true;
            ticks[{m.track, m.end}].first = true;
        }
        for (const auto& [key, what] : ticks) {
            const auto [track, tick] = key;
            const auto [ends, starts] = what;
            if (ends) InsertSustain(undo, track, tick, kPedalUpValue, true);
            // After a release at this tick the press must not replace, or it would wipe out the
            // release just inserted. Without one it does replace, so an event already there gives
            // way.
            if (starts) InsertSustain(undo, track, tick, kPedalDownValue, !ends);
        }
        return int(marks.size());
    });
}

// Walks the track's events once with a small state: open tells whether a press inside the range is
// waiting for its release, and pressTick and press hold where it was.
int ControllersToPedals(CScore& score, CTrack* track, const CLocation& from, const CLocation& to) {
    CConductor* conductor = score.GetConductor();
    CEngraveServices* services = CEngraveServices::Get();
    if (!track || !conductor || !services) return 0;
    score.StopLayoutThread();
    return RunSpanEdit<int>(score, "Convert Pedal Performance to Marks", from.m_measure, [&] {
        CUndoManager* undo = SongUndo(score);
        int made = 0;
        bool open = false;
        LONG pressTick = 0;
        CLocation press;
        for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = track->GetNextEvent(e)) {
            auto* change = dynamic_cast<CEventControlChange*>(e);
            if (!change || change->GetController() != kSustainController) continue;
            const LONG tick = change->GetTick();
            const CLocation here = conductor->GetLocationOfTick(tick);
            if (change->GetValue() > kPedalReleaseMax) {
                // Events are taken to come in tick order, so the first press at or past the end of
                // the range finishes the walk.
                if (!(here < to)) break;
                pressTick = tick;
                press = here;
                // A press before the range leaves open false, so its release is ignored even when
                // it falls inside. A second press without a release between overwrites the first:
                // presses at 0 and 100 and a release at 200 measure 100 ticks, not 200, and make
                // no mark.
                open = !(here < from);
                continue;
            }
            if (!open) continue;
            if (!(here < to)) break;
            open = false;
            // A hold of exactly 120 ticks is still too short; 121 makes a mark.
            if (tick - pressTick <= kShortestPedalTicks) continue;
            // Reusing a mark that starts at the press means that a second run over the same range
            // only sets ends and does not stack marks on one start.
            CEngraveSpanningLink* mark = EngravedPedalAt(*services, track, press);
            if (!mark) mark = services->AddSpan(undo, track, press, ESpanKind::Pedal, 0);
            if (!mark) continue;
            mark->SetEndLocation(undo, here);
            // Marks that were only given an end count as well; otherwise such a run would return 0
            // and RunSpanEdit would take its step back.
            ++made;
        }
        return made;
    });
}

}  // namespace KE
