#include "scrivel/layout/PageLayoutState.h"

#include <utility>

#include "scrivel/layout/Page.h"
#include "scrivel/layout/RepaginationOptions.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/SystemBuilder.h"
#include "scrivel/score/RepaginationJob.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/StaffArrangement.h"

namespace KE {

CPageLayoutState::~CPageLayoutState() {
    // A run that stops early (or throws) between two pages still owes the old
    // layout the measures; a failure here cannot be reported from a destructor.
    try {
        DiscardOverflow();
    } catch (...) {
    }
}

void CPageLayoutState::DiscardSystem(CSystem& system) {
    // Hiding a staff marks its measures too: shown again while it holds
    // them, none goes back marked as hidden.
    ShowLeftOutStaves(system);
    score->RebindMeasuresOfSystem(system.GetFirstMeasure(), system.GetLastMeasure(),
                                  [&](LONG m) { RebindMeasureToOldSystem(system, *this, m); });
    system.DeleteHierarchy(false, true, 0, 0);
}

void CPageLayoutState::DiscardOverflow() {
    if (CSystem* system = std::exchange(overflow, nullptr)) DiscardSystem(*system);
}

LONG CPageLayoutState::NamesMode(bool firstOfSong) const {
    if (!part || part->GetHideInstrumentNames()) return 2;
    bool pageView = options && options->pageView;
    // The part keeps a mode for the song's first system and one for the
    // others, in window view and in page view.
    int which = (pageView ? 2 : 0) + (firstOfSong ? 0 : 1);
    LONG mode = part->GetInstrumentNameMode(which);
    return mode >= 0 && mode <= 2 ? mode : 0;
}

LONG CPageLayoutState::Indent(LONG namesWidth, bool firstOnPage, bool firstOfSong) const {
    LONG indent = namesWidth + controlsWidth + (options ? options->indentEvery : 0);
    if (firstOnPage && options) indent += options->indentFirstOnPage;
    if (firstOfSong && options) indent += options->indentFirstOfSong;
    return indent;
}

int CPageLayoutState::LayoutState(LONG measure) const {
    CConductorMeasure* m = conductor ? conductor->GetMeasureAt(measure) : nullptr;
    return m ? m->GetLayoutState() : -1;
}

void CPageLayoutState::TouchOldPage(CPage* page) {
    if (!page || !job || !m_touched.insert(page).second) return;
    job->WaitToReusePage(page);
}

}  // namespace KE
