/*
 * Stores the three style words of a measure's barline and changes them undoably. The setters
 * record the object before they write, and a copy from another barline takes the same path.
 * Loading accepts an older, shorter form of the record.
 */
#include "scrivel/song/EngraveBarline.h"

#include <cstdint>

#include "platform/core/Archive.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveBarline, CEngrave, VERSIONABLE_SCHEMA | 600)

CEngraveBarline::CEngraveBarline(CUndoManager* undo, CTrackMeasure* measure) : CEngrave(undo) {
    if (measure) measure->AddEngraveObject(undo, this);
}

// The second further byte is read back as well: the recording engine hands
// all three values on, and a save after a load must write what it read.
void CEngraveBarline::Serialize(CArchive& ar) {
    // Taken before the base class reads the owner, as reading another object could change the
    // schema the archive reports.
    const int schema = ar.IsStoring() ? int(kBaseStoragePass) : GetStoredSchema(ar);
    CEngrave::Serialize(ar);
    if (ar.IsStoring()) {
        // The two further values keep only their low 8 bits in the file: 300 would come back as
        // 44.
        ar << std::int16_t(m_nStyle[0]) << BYTE(m_nStyle[1]) << BYTE(m_nStyle[2]);
        return;
    }
    if (GetOwner() && !GetMeasure()) RaiseDamagedSongData(&ar, "a barline outside a measure");
    m_nStyle[0] = ar.ReadShort();
    m_nStyle[1] = m_nStyle[2] = 0;
    // A record of schema 420 ends after the 16-bit style; from 421 on two more bytes follow and
    // must be consumed to stay in step.
    if (schema >= 421) {
        m_nStyle[1] = ar.ReadByte();
        m_nStyle[2] = ar.ReadByte();
    }
}

CTrackMeasure* CEngraveBarline::GetMeasure() const { return DYNAMIC_DOWNCAST(CTrackMeasure, GetOwner()); }

void CEngraveBarline::SetMeasure(CTrackMeasure* measure) { SetOwnerField(measure); }

void CEngraveBarline::SetStyle(CUndoManager* undo, int style) {
    if (GetOwner())
        Touch(undo);
    else
        PrepareModify(undo);
    // Only the style changes here; the two further values stay as they were.
    m_nStyle[0] = style;
}

void CEngraveBarline::GetStyleWords(int words[3]) const {
    for (int i = 0; i < 3; ++i) words[i] = m_nStyle[i];
}

void CEngraveBarline::SetStyleWords(CUndoManager* undo, const int words[3]) {
    if (GetOwner())
        Touch(undo);
    else
        PrepareModify(undo);
    for (int i = 0; i < 3; ++i) m_nStyle[i] = words[i];
}

void CEngraveBarline::CopyStyleFrom(CUndoManager* undo, const CEngraveBarline* other) {
    if (other) SetStyleWords(undo, other->m_nStyle);
}

void CEngraveBarline::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveBarlineUndoSnapshot&>(*snapshot));
}

}  // namespace KE
