#pragma once
// Starting re-pagination from the user-interface thread: the run's options,
// the layout loop on the score's worker, and the engraving that comes before
// it. The song model cannot reach the layout, so the layout's
// EngraveAndRepaginate is the real entry point behind CSong's.
#include <memory>

#include "platform/core/Thread.h"
#include "platform/core/Types.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/RepaginationOptions.h"

struct HWND__;
using HWND = HWND__*;

namespace KE {

class CEngravingPass;
class CLayoutDC;
class CLayoutHooks;
class CScore;
class CSong;

// The view asks for everything with this needed measure.
constexpr LONG kAllMeasures = 10000;

struct CRepaginationRequest {
    CRepaginationOptions options;
    // Null: measures lay out without symbols.
    CLayoutHooks* hooks = nullptr;
    // Gets 24124 when the run ends (wParam 1 when it failed); may be null.
    HWND view = nullptr;
    // The call returns once the pages up to this measure are laid out.
    LONG neededMeasure = kAllMeasures;
    int priority = THREAD_PRIORITY_NORMAL;
    // Page size in logical units; 0 keeps the score's.
    LONG pageWidth = 0;
    LONG pageHeight = 0;
};

// Starts a run on the score's worker with the song's current part and waits
// until the needed pages exist. Nothing happens while layout is suspended.
void RepaginateScore(CScore& score, std::unique_ptr<CLayoutDC> dc, const CRepaginationRequest& request);

// Stops a running worker, runs the engraving pass (without one, measures that
// no page holds get bare measures: empty staves spaced by their length), then
// starts re-pagination as RepaginateScore does.
void EngraveAndRepaginate(CSong& song, CScore& score, std::unique_ptr<CLayoutDC> dc,
                          const CRepaginationRequest& request, CEngravingPass* pass);

// The score's last run ended on a stop request before its last page: the
// pages after the stop are old ones, or missing, until the next run.
bool WasLayoutCutShort(const CScore& score);

// The error of the score's last run when it failed (and forgets it).
std::shared_ptr<COndrelException> TakeLayoutFailure(CScore& score);
// For the view on 24124 with wParam 1: shows the error through the host's
// message request. False when the last run did not fail.
bool ReportLayoutFailure(CScore& score);

}  // namespace KE
