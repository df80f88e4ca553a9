#pragma once
// CEngraveUpbeat: two locations attached to an owner, as older songs store
// them. Nothing reads them; a loaded record is kept and written back.
#include "scrivel/foundation/Location.h"
#include "scrivel/song/Engrave.h"

namespace KE {

class CEngraveUpbeat : public CEngrave {
    DECLARE_SERIAL(CEngraveUpbeat)
public:
    CEngraveUpbeat() = default;
    explicit CEngraveUpbeat(CUndoManager* undo) : CEngrave(undo) {}

    // Owner, then each location as an unsigned measure word and a slice record.
    void Serialize(CArchive& ar) override;

    const CLocation& GetFirst() const { return m_first; }
    const CLocation& GetSecond() const { return m_second; }

private:
    CLocation m_first{0, CSlice()};
    CLocation m_second{0, CSlice()};
};

}  // namespace KE
