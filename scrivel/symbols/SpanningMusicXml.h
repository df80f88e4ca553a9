#pragma once
// The MusicXML pieces the spanning marks share: the numbering of their start
// and stop elements, directions placed in a measure, and tenths from layout
// units.
#include <initializer_list>

#include "platform/core/Types.h"

namespace tinyxml2 {
class XMLElement;
}  // namespace tinyxml2

namespace KE {

// Layout units (64 a staff space) as MusicXML tenths (10 a staff space), truncating.
inline LONG TenthsFromLogical(LONG units) { return units * 10 / 64; }

// The smallest of 1..4 that no element of the name uses among the children
// of the containers; 5 when all four are taken. With directions the
// containers are measure elements and every direction-type is searched.
LONG FirstFreeSpanNumber(const char* name, std::initializer_list<tinyxml2::XMLElement*> containers, bool inDirections);

// A new direction / direction-type / element of the name in the measure,
// with an offset of the ticks; returns the new element.
tinyxml2::XMLElement* AddSpanDirection(tinyxml2::XMLElement* measure, const char* name, LONG offsetTicks,
                                       const char* placement);

}  // namespace KE
