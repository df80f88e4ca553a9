#pragma once
// The song font that staff and group names are drawn with: the global font
// index of the part's purpose slot 11, or -1 when the song's font table has
// no font there (a song made without fonts).
#include "platform/core/Types.h"

namespace KE {

class CSongFontManager;
class CStaffArrangement;

LONG GetNameFontIndex(CSongFontManager* fonts, CStaffArrangement* part);

}  // namespace KE
