#pragma once
// Engraves a song and lays out its current part on the part's own paper, at
// a printer's resolution, as page view does, and waits for every page.
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/EngraveLayoutHooks.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace KE::TestViews {

inline void LayOutOnPaper(CSong& song, CScore& score, int dpi) {
    CStaffArrangement* part = song.GetCurrentStaffArrangement();
    auto dc = CreateMeasuringContext(dpi);
    const CSize size = GetLogicalPageSize(part->GetPageOptions(), *dc);
    score.SetPageSize(size.cx, size.cy);
    CRepaginationRequest request;
    request.pageWidth = size.cx;
    request.pageHeight = size.cy;
    static CEngraveLayoutHooks hooks;
    request.hooks = &hooks;
    CDrawnEngravingPass pass;
    EngraveAndRepaginate(song, score, std::move(dc), request, &pass);
    score.WaitForLayout();
}

}  // namespace KE::TestViews
