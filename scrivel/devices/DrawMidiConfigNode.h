#pragma once
// CDrawMidiConfigNode: a node drawn as a row of the configuration diagram
// (a port or a connection). It keeps the rectangle it was last drawn in,
// which hit tests use, and stores it with its record.
#include "platform/core/Rect.h"
#include "scrivel/devices/MidiConfigNode.h"

namespace KE {

class CDrawMidiConfigNode : public CMidiConfigNode {
    DECLARE_DYNAMIC(CDrawMidiConfigNode)
public:
    virtual bool IsPort() const = 0;
    const CRect& GetRect() const { return m_rect; }
    void SetRect(const CRect& rect) { m_rect = rect; }
    // The node itself when the point lies in its rectangle.
    CMidiConfigNode* HitTest(CPoint point, CMidiDeviceConfig* config) override;
    void ClearSelection(bool clearRectangles) override;

protected:
    // The node base, then the rectangle (four longs).
    int SerializeDrawNodeBase(CArchive& ar);

private:
    CRect m_rect;
};

}  // namespace KE
