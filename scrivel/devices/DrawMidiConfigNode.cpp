/*
 * Remembers where a node was last drawn, answers hit tests from that rectangle and stores it after
 * the node base.
 */
#include "scrivel/devices/DrawMidiConfigNode.h"

#include "platform/core/Archive.h"

namespace KE {

IMPLEMENT_DYNAMIC(CDrawMidiConfigNode, CMidiConfigNode)

CMidiConfigNode* CDrawMidiConfigNode::HitTest(CPoint point, CMidiDeviceConfig*) {
    return m_rect.PtInRect(point) ? this : nullptr;
}

void CDrawMidiConfigNode::ClearSelection(bool clearRectangles) {
    CMidiConfigNode::ClearSelection(clearRectangles);
    // An empty rectangle holds no point, so the node cannot be hit until SetRect is called again.
    if (clearRectangles) m_rect = CRect();
}

int CDrawMidiConfigNode::SerializeDrawNodeBase(CArchive& ar) {
    const int schema = SerializeNodeBase(ar);
    // A negative schema stops here, before any part of the rectangle is read or written.
    if (schema < 0) return schema;
    if (ar.IsStoring()) {
        ar << std::int32_t(m_rect.left) << std::int32_t(m_rect.top) << std::int32_t(m_rect.right)
           << std::int32_t(m_rect.bottom);
    } else {
        m_rect.left = ar.ReadLong();
        m_rect.top = ar.ReadLong();
        m_rect.right = ar.ReadLong();
        m_rect.bottom = ar.ReadLong();
    }
    return schema;
}

}  // namespace KE
