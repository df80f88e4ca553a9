#pragma once
// COndrelLinkedToEngrave: a drawn object that is the twin of one object of the
// engraved layer. One engraved object keeps its most recently bound drawn twin;
// the twins (one per score that draws the song) are chained through their
// next-twin links, newest first. Subclasses keep the engraved pointer itself
// (SetEngrave / GetEngrave) and call UnlinkEngrave(false) in their destructors.
#include "scrivel/score/Ondrel.h"

namespace KE {

class COndrelLinkedToEngrave : public COndrel {
    DECLARE_DYNAMIC(COndrelLinkedToEngrave)

public:
    COndrelLinkedToEngrave() = default;

    void LinkEngrave(CEngraveLink* engrave) override;
    void OnRemoved() override;
    void UnlinkEngrave(bool wholeChain) override;

    COndrelLinkedToEngrave* GetNextTwin() const { return m_nextTwin; }

private:
    COndrelLinkedToEngrave* m_nextTwin = nullptr;
};

}  // namespace KE
