#include "scrivel/engrave/EngraveMarker.h"

#include "platform/core/Archive.h"
#include "scrivel/engrave/DrawnTwin.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/engrave/TextLines.h"
#include "scrivel/song/StaffDescription.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveMarker, CEngraveTextCell, VERSIONABLE_SCHEMA | 600)

CEngraveMarker::~CEngraveMarker() { ReleaseDrawnTwins(m_pLinked); }

CTrackMeasureSliceEngrave* CEngraveMarker::Clone(CUndoManager* undo, CTrackMeasureSlice* slice) {
    auto* copy = new CEngraveMarker(undo, slice);
    copy->CopyTextFrom(undo, *this);
    return copy;
}

int CEngraveMarker::IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const {
    (void)staff;
    (void)filter;
    return (0) ? 1 : 0;
}

void CEngraveMarker::SetLinkedOndrel(COndrel* drawn) {
    CheckDrawnTwinClass(drawn, "CMarker");
    m_pLinked = drawn;
}

}  // namespace KE
