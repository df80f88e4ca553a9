#pragma once
// CRepaginationSync: the five manual-reset events and the page lock through
// which a score's re-pagination worker and the user-interface thread meet.
// Owned by a view's score and shared by its layout copies.
#include <atomic>
#include <memory>

#include "platform/core/CriticalSection.h"
#include "platform/core/Event.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

class CRepaginationSync {
public:
    // Every event is manual-reset; waits on them never time out.
    CEvent m_firstPagesReady{false, true};
    CEvent m_stopRequested{false, true};
    CEvent m_running{false, true};
    CEvent m_finished{false, true};
    CEvent m_noPageInUse{true, true};
    // Guards the page array, the pages' in-use flags and the no-page-in-use
    // event. Re-entrant, as a page may be flagged while the array is locked.
    CCriticalSection m_pageLock;
    // Set once a run was started (user-interface thread only), so that a wait
    // for a run's end cannot block on a score that never started one.
    bool m_runStarted = false;
    // The last run honoured a stop before its last page: the pages after the
    // stop are old ones or missing until the next run.
    std::atomic<bool> m_cutShort{false};
    // The error that ended the last run, null when it did not fail (under the page lock).
    std::shared_ptr<COndrelException> m_failure;
};

}  // namespace KE
