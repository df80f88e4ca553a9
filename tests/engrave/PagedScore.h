#pragma once
// A score of the fixture's song shown on the current part's pages, for the
// engraved layer's tests that engrave and lay out: the score with the track's
// staff, and the layout as re-pagination runs it.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "EngraveFixture.h"
#include "GuiApplication.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/EngraveLayoutHooks.h"
#include "scrivel/layout/EngravingPass.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace KE::test {

// A score of the song with the track's staff added to the current part.
inline std::unique_ptr<CScore> MakePagedScore(CSong& song, CTrack* track) {
    EnsureGuiApplication();
    RegisterSymbolsLayer();
    song.GetCurrentStaffArrangement()->AddStaffDescription(nullptr, track, Placement::After, nullptr);
    return std::make_unique<CScore>(&song, nullptr);
}

// Engraves the song with the pass and lays its current part out on its paper
// at 100 dpi, with the request's options and hooks (the engraved layer's when
// it names none). The failure's message when layout failed; callers assert on
// it as fits them (some tests go on after a failure, some stop).
inline std::optional<std::string> LayOutPages(CSong& song, CScore& score, CEngravingPass& pass,
                                              CRepaginationRequest request = {}) {
    auto dc = CreateMeasuringContext(100);
    const CSize size = GetLogicalPageSize(song.GetCurrentStaffArrangement()->GetPageOptions(), *dc);
    request.pageWidth = size.cx;
    request.pageHeight = size.cy;
    static CEngraveLayoutHooks hooks;
    if (!request.hooks) request.hooks = &hooks;
    EngraveAndRepaginate(song, score, std::move(dc), request, &pass);
    score.WaitForLayout();
    if (auto failure = TakeLayoutFailure(score)) return "layout failed: " + failure->GetMessage();
    return std::nullopt;
}

// The same with a fresh drawn pass of its own.
inline std::optional<std::string> LayOutPages(CSong& song, CScore& score) {
    CDrawnEngravingPass pass;
    return LayOutPages(song, score, pass);
}

// The engrave fixture with a score of its song on pages.
class PagedScoreFixture : public EngraveFixture {
public:
    std::unique_ptr<CScore> score;

protected:
    void SetUp() override {
        EngraveFixture::SetUp();
        score = MakePagedScore(song, track);
    }
    void TearDown() override { score.reset(); }
};

}  // namespace KE::test
