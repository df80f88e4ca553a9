#pragma once
// The graph of a continuous controller (or of the tempo) drawn over a staff
// while the view's graph tool shows that kind: a step curve of the events'
// values in a band around the staff, the band's edges dotted per measure; and
// the way back from a point in the band to a tick and a value.
#include <cstdint>
#include <optional>

#include "platform/core/Types.h"

struct CRuntimeClass;

namespace KE {

class CLayoutDC;
class COndrel;
class CStaff;
class CSystem;

struct CControllerGraphKind {
    const CRuntimeClass* eventClass = nullptr;
    int key = 0;
    bool IsTempo() const;
};

// The band of the graph relative to the staff's top line.
struct CGraphBand {
    LONG top = 0;
    LONG bottom = 0;
    LONG centre = 0;
    LONG Height() const { return bottom - top; }
};

// The snapping of a point's time.
constexpr LONG kGraphTickSpacing = 30;
// The band's edges and the curve.
constexpr DWORD kGraphGridColour = 0x008080FF;  // RGB(255, 128, 128)
constexpr DWORD kGraphCurveColour = 0x000000FF;
constexpr DWORD kGraphSelectedColour = 0x00FF0000;

// The graph the view shows, asked through the object's score; none when no
// graph tool shows one.
std::optional<CControllerGraphKind> GetShownControllerGraph(COndrel& object);

// A band two staff spaces taller than the staff (four for fewer than four
// lines), centred on the staff.
CGraphBand GetGraphBand(const CStaff& staff, CLayoutDC* dc);

// Whether the staff carries the graph of the kind in its system: never the
// conductor's or a hidden staff, the tempo only on the first shown staff.
bool ShowsControllerGraph(const CStaff& staff, const CControllerGraphKind& kind);

// Draws at the system's origin (the staff's band at the staff's place).
void DrawControllerGraph(CStaff& staff, const CControllerGraphKind& kind, CLayoutDC* dc);

// Every staff of the system that carries the kind's graph draws it.
void DrawControllerGraphs(CSystem& system, const CControllerGraphKind& kind, CLayoutDC* dc);

struct CGraphPoint {
    std::int32_t tick = 0;
    int value = 0;
};

// A point relative to the staff's origin (x in the system, y from the top
// line): the song tick under x snapped to the tick spacing, and the value at
// y; none when no measure lies under x.
std::optional<CGraphPoint> HitTestControllerGraph(const CStaff& staff, const CControllerGraphKind& kind, LONG x, LONG y,
                                                  CLayoutDC* dc);

}  // namespace KE
