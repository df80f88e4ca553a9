#include "scrivel/layout/Repagination.h"

#include "scrivel/foundation/Engine.h"
#include "scrivel/layout/EngravingPass.h"
#include "scrivel/layout/EngravingSystem.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageLoop.h"
#include "scrivel/layout/SpaceObject.h"
#include "scrivel/layout/StandardSpace.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/score/RepaginationSync.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace KE {

namespace {

// Measures no page holds yet become bare measures: room for a clef column,
// their length's standard space, and the room after the leading signs.
void EngraveBareMeasures(CSong& song, CScore& score) {
    CConductor* conductor = song.GetConductor();
    if (!conductor) return;
    LONG first = score.GetLastMeasureIndex() + 1;
    LONG count = conductor->GetMeasureCount() - first;
    if (count <= 0) return;
    CSystem* system = CreateEngravingSystem(score, song.GetCurrentStaffArrangement(), first, count);
    for (LONG m = first; m < first + count; ++m) {
        CVerticalMeasure* vm = system->GetVerticalMeasure(m);
        vm->AddLeadingSpace();
        vm->AddTrailingSpace();
        LONG length = vm->GetMeasureEndPosition().ToTicks();
        new CSpaceObject(vm->GetVerticalSlice(CSlice::FromTicks(0), true), StandardSpaceForDuration(length, 100));
    }
}

}  // namespace

void RepaginateScore(CScore& score, std::unique_ptr<CLayoutDC> dc, const CRepaginationRequest& request) {
    if (score.GetSuspendCount() > 0) return;
    if (request.pageWidth > 0 && request.pageHeight > 0) score.SetPageSize(request.pageWidth, request.pageHeight);
    auto* song = dynamic_cast<CSong*>(score.GetSongOfScore());
    CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    // The worker only reads the song; what it needs written is written here.
    score.StopLayoutThread();
    if (part) part->SetLastScore(&score);
    // The limit stays the caller's: each run clamps it to the song as it is
    // then, so that measures the song gains later are laid out too.
    {
        std::lock_guard lock(score.GetSync()->m_pageLock);
        score.GetSync()->m_failure.reset();
    }
    score.Repaginate(std::make_unique<CPageLoop>(part, request.options, request.hooks), std::move(dc), request.view,
                     request.neededMeasure, request.priority);
}

void EngraveAndRepaginate(CSong& song, CScore& score, std::unique_ptr<CLayoutDC> dc,
                          const CRepaginationRequest& request, CEngravingPass* pass) {
    score.StopLayoutThread();
    score.SuspendLayout(true);
    try {
        if (pass)
            pass->EngraveMeasures(song, score, *dc);
        else
            EngraveBareMeasures(song, score);
    } catch (...) {
        score.SuspendLayout(false);
        throw;
    }
    score.SuspendLayout(false);
    RepaginateScore(score, std::move(dc), request);
}

bool WasLayoutCutShort(const CScore& score) { return !score.IsLayoutThreadRunning() && score.GetSync()->m_cutShort; }

std::shared_ptr<COndrelException> TakeLayoutFailure(CScore& score) {
    std::lock_guard lock(score.GetSync()->m_pageLock);
    std::shared_ptr<COndrelException> failure;
    failure.swap(score.GetSync()->m_failure);
    return failure;
}

bool ReportLayoutFailure(CScore& score) {
    std::shared_ptr<COndrelException> failure = TakeLayoutFailure(score);
    if (!failure) return false;
    ShowHostMessage(failure->GetMessage().c_str());
    return true;
}

}  // namespace KE
