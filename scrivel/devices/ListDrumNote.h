#pragma once
// CListDrumNote: A program's drum map, in the user's order.
#include "scrivel/devices/DrumNote.h"
#include "scrivel/devices/MidiConfigList.h"

namespace KE {

class CListDrumNote : public CMidiConfigList<CDrumNote> {
    DECLARE_SERIAL(CListDrumNote)
public:
    // A new drum note with the defaults before `before`, or at the end when
    // that is null or not in the list.
    CDrumNote* InsertBefore(const CDrumNote* before);
    void Delete(CDrumNote* note);
    void Clear();
    bool MoveDrumNote(const CDrumNote* note, bool up);
    // Copies of the other list's notes (name, symbol, both pitches) at the end.
    void AppendCopies(const CListDrumNote& other);

    void Serialize(CArchive& ar) override;
};

}  // namespace KE
