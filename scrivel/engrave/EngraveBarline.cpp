/*
 * Holds three style words for a barline of a measure and lets them be changed and undone. A
 * barline made with a measure adds itself to that measure's objects, and Delete can take it out
 * again. An undo state change only sets a mark, which FlushDirty later passes on to the measure it
 * is given.
 */
#include "scrivel/engrave/EngraveBarline.h"

#include "platform/core/Archive.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveBarline, CObject, VERSIONABLE_SCHEMA | 600)

CEngraveBarline::CEngraveBarline(CUndoManager* undo, CTrackMeasure* measure) : CEngrave(undo), m_pMeasure(measure) {
    if (measure) measure->AddEngraveObject(undo, this);
}

// Only the CObject part goes through the archive; the measure and the style words are not written.
void CEngraveBarline::Serialize(CArchive& ar) { CObject::Serialize(ar); }

// With detach 0 the measure's list is left as it is and only the barline itself is deleted.
void CEngraveBarline::Delete(CUndoManager* undo, int detach) {
    if (detach && m_pMeasure) m_pMeasure->RemoveEngraveObject(undo, this);
    DeleteUndoable(undo);
}

void CEngraveBarline::ScaleBy(CUndoManager*, int, int) {}

void CEngraveBarline::FlushDirty(CTrackMeasure* measure) {
    if (m_bDirtyMark && measure) measure->MarkDirty(1, 1);
    // The mark is cleared even when no measure was given, so a later call does not report it
    // again.
    m_bDirtyMark = 0;
}

// Changes the first word only; the other two keep their values.
void CEngraveBarline::SetStyle(CUndoManager* undo, int style) {
    PrepareModify(undo);
    m_nStyle[0] = style;
}

void CEngraveBarline::GetStyleWords(int words[3]) const {
    for (int i = 0; i < 3; ++i) words[i] = m_nStyle[i];
}

void CEngraveBarline::SetStyleWords(CUndoManager* undo, const int words[3]) {
    PrepareModify(undo);
    for (int i = 0; i < 3; ++i) m_nStyle[i] = words[i];
}

void CEngraveBarline::CopyStyleFrom(CUndoManager* undo, const CEngraveBarline* other) {
    if (other) SetStyleWords(undo, other->m_nStyle);
}

void CEngraveBarline::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    auto* s = static_cast<CEngraveBarlineUndoSnapshot*>(snapshot);
    if (save) {
        s->owner = m_pMeasure;
        for (int i = 0; i < 3; ++i) s->style[i] = m_nStyle[i];
    } else {
        m_pMeasure = s->owner;
        for (int i = 0; i < 3; ++i) m_nStyle[i] = s->style[i];
    }
}

void CEngraveBarline::OnUndoStateChanged(int) { m_bDirtyMark = 1; }

}  // namespace KE
