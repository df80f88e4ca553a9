#pragma once
// The engraved barline that closes a measure (for the conductor: a conductor
// measure), with the style words the song model reads and writes. Drawing
// and the other style codes belong to the engraving pass.
#include "scrivel/song/Engrave.h"

namespace KE {

class CTrackMeasure;

// Style codes the song model uses.
enum : int {
    kBarlineSingle = 0,
    kBarlineFinal = 2,        // thin-thick; also closes a repeat
    kBarlineRepeatStart = 3,  // thick-thin
    kBarlineRepeatBoth = 4,
    kBarlineDotted = 5,
    kBarlineDashed = 6,
};

// Undo state of a barline: owner and the three style words. Left out: the
// pending-dirty mark, which undo and redo set themselves.
class CEngraveBarlineUndoSnapshot : public CUndoSnapshot {
public:
    CTrackMeasure* owner = nullptr;
    int style[3] = {0, 0, 0};
};

class CEngraveBarline : public CEngrave {
    DECLARE_SERIAL(CEngraveBarline)
public:
    CEngraveBarline() : CEngrave(nullptr) {}
    // A new single barline attached to the measure.
    CEngraveBarline(CUndoManager* undo, CTrackMeasure* measure);

    // The owner measure, the style word and the two further bytes.
    void Serialize(CArchive& ar) override;

    void Delete(CUndoManager* undo, int detach) override;
    void ScaleBy(CUndoManager* undo, int a, int b) override;
    void FlushDirty(CTrackMeasure* measure) override;

    CTrackMeasure* GetMeasure() const { return m_pMeasure; }
    void SetMeasure(CTrackMeasure* measure) { m_pMeasure = measure; }
    int GetStyle() const { return m_nStyle[0]; }
    void SetStyle(CUndoManager* undo, int style);
    // The three style words, copied out and back as one.
    void GetStyleWords(int words[3]) const;
    void SetStyleWords(CUndoManager* undo, const int words[3]);
    void CopyStyleFrom(CUndoManager* undo, const CEngraveBarline* other);

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveBarlineUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveBarlineUndoSnapshot& s) {
        visit(m_pMeasure, s.owner);
        visit(m_nStyle, s.style);
    }
    void OnUndoStateChanged(int state) override;

private:
    CTrackMeasure* m_pMeasure = nullptr;
    int m_nStyle[3] = {kBarlineSingle, 0, 0};
    int m_bDirtyMark = 0;
};

}  // namespace KE
