/*
 * Finds which global font draws the names by way of the part's own font slot, range-checked before
 * the table is asked; a null argument gives -1.
 */
#include "scrivel/layout/NameFont.h"

#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/StaffArrangement.h"

namespace KE {

LONG GetNameFontIndex(CSongFontManager* fonts, CStaffArrangement* part) {
    if (!fonts || !part) return -1;
    LONG slot = part->GetFontSlot(kFontSlotInstrumentNames);
    if (slot < 0 || slot >= fonts->GetFontCount()) return -1;
    return fonts->GetGlobalFontIndexOfSlot(part, slot);
}

}  // namespace KE
