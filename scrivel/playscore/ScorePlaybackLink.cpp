/*
 * Queues the switching on and off of score symbols during playback, one measure at a time, and
 * manages the handles that stand for those symbols. QueueMeasureHighlights walks the measure's
 * slices and queues on and off events for figure heads, ornament signs, lyrics and chord names.
 * The chord name lit on each track is remembered between measures, so measures should be queued in
 * playing order. Released handles are gathered in a list shared by all links and are deleted only
 * when FreeReleasedHandles is called.
 */
#include "scrivel/playscore/ScorePlaybackLink.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "scrivel/layout/Cell.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalObject.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/sequencer/PlaybackContext.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/VoiceGroups.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/ChordName.h"
#include "scrivel/symbols/EngraveNoteLink.h"
#include "scrivel/symbols/EngraveOrnamentLink.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Ornament.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

namespace {

std::mutex& ReleasedLock() {
    static std::mutex lock;
    return lock;
}

// Touch this list only while holding ReleasedLock.
std::vector<COndrelPtr*>& Released() {
    static std::vector<COndrelPtr*> handles;
    return handles;
}

// Chords played as a figure (trills, arpeggios, tremolos): their heads stay
// lit for the whole figure rather than for their own notes.
bool IsFigureKind(LONG kind) { return kind == 2 || kind == 3 || kind == 8 || kind == 9 || kind == 10 || kind == 11; }

// Lights the head from its note's attack to the end of the ornament found at its location, or to
// the chord's end when there is none. Heads without a note event are left out.
void QueueFigureHead(CPlaybackContext& context, CConductor& conductor, CChord& chord, CNoteHead& head,
                     std::int32_t offset) {
    CEngraveNoteLink* note = head.GetEngraveNote();
    if (!note || !note->GetNoteEvent()) return;
    CLocation end;
    CLocation start;
    CEngraveServices* services = CEngraveServices::Get();
    CEngraveOrnamentLink* ornament = services ? services->FindOrnament(chord.GetTrack(), head.GetHeadLocation())
                                              : nullptr;
    if (ornament)
        ornament->GetRange(start, end);
    else
        end = chord.GetEndLocation();
    const std::int32_t on = std::int32_t(note->GetAttackTime());
    // Keeps the highlight at least one tick long: an attack at 960 with an end at 950 goes out at
    // 961.
    const std::int32_t off = std::max(on + 1, std::int32_t(conductor.GetTickOfLocation(end)));
    context.QueueHighlight(on + offset, chord.GetTrack(), &head, true, CPlaybackContext::kNoteHeadHighlight);
    context.QueueHighlight(off + offset, chord.GetTrack(), &head, false, CPlaybackContext::kNoteHeadHighlight);
}

// The sign lights for as long as its figure sounds, and with it the chord's top head.
void QueueOrnamentSign(CPlaybackContext& context, CChord& chord, COrnament& sign, std::int32_t offset) {
    LONG first = 0, last = 0;
    sign.GetSoundingRange(first, last);
    // A range that ends before it starts means there is nothing to light.
    if (first > last) return;
    CTrack* track = chord.GetTrack();
    context.QueueHighlight(std::int32_t(first) + offset, track, &sign, true, CPlaybackContext::kNoteHeadHighlight);
    context.QueueHighlight(std::int32_t(last) + offset, track, &sign, false, CPlaybackContext::kNoteHeadHighlight);
    CNoteHead* top = chord.GetFirstNoteHead();
    // For a lower-voice chord only the sign is lit.
    if (!top || chord.m_voice == kVoiceLower) return;
    context.QueueHighlight(std::int32_t(first) + offset, track, top, true, CPlaybackContext::kNoteHeadHighlight);
    context.QueueHighlight(std::int32_t(last) + offset, track, top, false, CPlaybackContext::kNoteHeadHighlight);
}

// Only records the handle, so releasing one never runs its destructor here; a zero handle is
// ignored.
void SetAside(LPARAM handle) {
    if (!handle) return;
    std::lock_guard guard(ReleasedLock());
    Released().push_back(reinterpret_cast<COndrelPtr*>(handle));
}

}  // namespace

CScorePlaybackLink::CScorePlaybackLink(CScore& score) : m_score(score) {}

CScorePlaybackLink::~CScorePlaybackLink() = default;

// Forgets the lit chord names without queueing events to put them out.
void CScorePlaybackLink::Reset() { m_shownChordNames.clear(); }

int CScorePlaybackLink::GetPageOfMeasure(int measure) {
    CScorePage* page = m_score.FindPageOfMeasure(measure);
    return page ? int(page->GetPageIndex()) : -1;
}

void CScorePlaybackLink::QueueMeasureHighlights(CPlaybackContext& context, int measure, std::int32_t songStart,
                                                std::int32_t songEnd) {
    // A measure the layout has not reached yet is waited for.
    if (!m_score.FindPageOfMeasure(measure) && m_score.IsLayoutThreadRunning()) m_score.WaitForLayout();
    CVerticalMeasure* vertical = FindVerticalMeasure(m_score, measure);
    // Still missing after the wait above, the measure gets no highlights.
    if (!vertical) return;
    const std::int32_t offset = context.GetOffset();
    CConductor* conductor = m_score.GetConductor();
    // Chord names are not lit inside a multi-measure rest.
    const bool chordNames = vertical->GetMultiRestState() <= 0 && vertical->GetMultiRestState() >= -1;
    for (CVerticalSlice* slice : vertical->GetSlices()) {
        if (!slice->IsRealPosition()) continue;
        // Song time; the playback offset is added when an event is queued. With songStart 1920, a
        // slice 480 ticks in and an offset of 100, the tick is 2400 and the event falls at 2500.
        const std::int32_t tick = songStart + std::int32_t(slice->GetPosition().ToTicks());
        // Leaving the loop relies on slices standing in time order. A slice exactly at songEnd is
        // already outside.
        if (tick >= songEnd) break;
        for (CVerticalObject* object = slice->GetFirstObject(); object; object = object->GetNextInSlice()) {
            auto* cell = dynamic_cast<CCell*>(object);
            if (!cell) continue;
            if (auto* chords = dynamic_cast<CChordCell*>(cell)) {
                for (CChord* chord : chords->GetChords()) {
                    if (!chord || chord->IsRest()) continue;
                    // Heads of other chords get no highlight here. A head tied from an earlier one
                    // is skipped, so it is not switched on again in the middle of the tie.
                    if (conductor && IsFigureKind(chord->m_performanceKind))
                        for (CNoteHead* head : chord->GetNoteHeads())
                            if (head && !head->GetTieIn()) QueueFigureHead(context, *conductor, *chord, *head, offset);
                    if (auto* sign = dynamic_cast<COrnament*>(chord->GetOrnament()))
                        QueueOrnamentSign(context, *chord, *sign, offset);
                }
                continue;
            }
            if (auto* lyric = dynamic_cast<CLyric*>(cell)) {
                // The lyric lights early by the lead but goes out at its own playback tick,
                // without it: at tick 960 with a lead of 60 and no offset, it lights at 900.
                context.QueueHighlight(tick + offset - context.GetLyricLead(), cell->GetTrack(), lyric, true,
                                       CPlaybackContext::kLyricHighlight);
                context.QueueHighlight(std::int32_t(lyric->GetPlaybackTick()) + offset, cell->GetTrack(), lyric, false,
                                       CPlaybackContext::kLyricHighlight);
            } else if (auto* name = dynamic_cast<CChordName*>(cell); name && chordNames) {
                // A reference into the map, null for a track met for the first time. The previous
                // name, perhaps from an earlier measure, goes out at the tick where the new one
                // lights, and the assignment below stores the new name.
                COndrel*& shown = m_shownChordNames[cell->GetTrack()];
                if (shown)
                    context.QueueHighlight(tick + offset, cell->GetTrack(), shown, false,
                                           CPlaybackContext::kChordNameHighlight);
                context.QueueHighlight(tick + offset, cell->GetTrack(), name, true,
                                       CPlaybackContext::kChordNameHighlight);
                shown = name;
            }
        }
    }
    // The song's last measure puts every chord name out at its end.
    if (conductor && measure == conductor->GetMeasureCount() - 1) {
        for (auto& [track, shown] : m_shownChordNames)
            if (shown)
                context.QueueHighlight(songEnd + offset, track, shown, false, CPlaybackContext::kChordNameHighlight);
        // Keeps the next run from putting out names that are no longer lit.
        m_shownChordNames.clear();
    }
}

// The handle is the address of a heap-allocated COndrelPtr, or 0 for no object. It has to go
// through the release function to be deleted later.
LPARAM CScorePlaybackLink::CreateHandle(COndrel* object) {
    return object ? reinterpret_cast<LPARAM>(object->CreatePtr()) : 0;
}

// A plain function pointer carries no link object, which is why the list it fills is shared by the
// whole program.
void (*CScorePlaybackLink::GetHandleRelease())(LPARAM) { return &SetAside; }

// The handle must not have been deleted by FreeReleasedHandles yet; being set aside does not make
// it unusable.
COndrel* CScorePlaybackLink::ResolveHandle(LPARAM handle) {
    if (!handle) return nullptr;
    try {
        return reinterpret_cast<COndrelPtr*>(handle)->Resolve(true);
    } catch (...) {
        // A handle whose object went with an edit or a new layout lights nothing.
        return nullptr;
    }
}

void CScorePlaybackLink::FreeReleasedHandles() {
    std::vector<COndrelPtr*> handles;
    {
        // The list is emptied under the lock and the handles are deleted after it is let go.
        // Handles released meanwhile go into the fresh list and wait for the next call.
        std::lock_guard guard(ReleasedLock());
        handles.swap(Released());
    }
    for (COndrelPtr* handle : handles) delete handle;
}

int CScorePlaybackLink::CountReleasedHandles() {
    std::lock_guard guard(ReleasedLock());
    return int(Released().size());
}

}  // namespace KE
