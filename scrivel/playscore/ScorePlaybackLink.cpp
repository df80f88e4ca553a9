#include "scrivel/playscore/ScorePlaybackLink.h"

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
#include "scrivel/symbols/ChordName.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

namespace {

std::mutex& ReleasedLock() {
    static std::mutex lock;
    return lock;
}

std::vector<COndrelPtr*>& Released() {
    static std::vector<COndrelPtr*> handles;
    return handles;
}

void SetAside(LPARAM handle) {
    if (!handle) return;
    std::lock_guard guard(ReleasedLock());
    Released().push_back(reinterpret_cast<COndrelPtr*>(handle));
}

}  // namespace

CScorePlaybackLink::CScorePlaybackLink(CScore& score) : m_score(score) {}

CScorePlaybackLink::~CScorePlaybackLink() = default;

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
    if (!vertical) return;
    const std::int32_t offset = context.GetOffset();
    // Chord names are not lit inside a multi-measure rest.
    const bool chordNames = vertical->GetMultiRestState() <= 0 && vertical->GetMultiRestState() >= -1;
    for (CVerticalSlice* slice : vertical->GetSlices()) {
        if (!slice->IsRealPosition()) continue;
        const std::int32_t tick = songStart + std::int32_t(slice->GetPosition().ToTicks());
        if (tick >= songEnd) break;
        for (CVerticalObject* object = slice->GetFirstObject(); object; object = object->GetNextInSlice()) {
            auto* cell = dynamic_cast<CCell*>(object);
            if (!cell) continue;
            if (auto* lyric = dynamic_cast<CLyric*>(cell)) {
                context.QueueHighlight(tick + offset - context.GetLyricLead(), cell->GetTrack(), lyric, true,
                                       CPlaybackContext::kLyricHighlight);
                context.QueueHighlight(std::int32_t(lyric->GetPlaybackTick()) + offset, cell->GetTrack(), lyric, false,
                                       CPlaybackContext::kLyricHighlight);
            } else if (auto* name = dynamic_cast<CChordName*>(cell); name && chordNames) {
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
    CConductor* conductor = m_score.GetConductor();
    if (conductor && measure == conductor->GetMeasureCount() - 1) {
        for (auto& [track, shown] : m_shownChordNames)
            if (shown)
                context.QueueHighlight(songEnd + offset, track, shown, false, CPlaybackContext::kChordNameHighlight);
        m_shownChordNames.clear();
    }
}

LPARAM CScorePlaybackLink::CreateHandle(COndrel* object) {
    return object ? reinterpret_cast<LPARAM>(object->CreatePtr()) : 0;
}

void (*CScorePlaybackLink::GetHandleRelease())(LPARAM) { return &SetAside; }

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
