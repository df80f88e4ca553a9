#pragma once
// CEngraveBarline: the barline style at the end of one measure of the whole
// score, kept by the conductor measure (at most one per measure; a measure
// without one ends with a single barline). Measure numbering and the repeat
// marks read and set the style here in the song model.
#include "scrivel/song/Engrave.h"

namespace KE {

class CTrackMeasure;

// Barline styles.
enum : int {
    kBarlineSingle = 0,
    kBarlineDouble = 1,
    kBarlineFinal = 2,        // thin-thick; also closes a repeat
    kBarlineRepeatStart = 3,  // thick-thin
    kBarlineRepeatBoth = 4,
    kBarlineDotted = 5,
    kBarlineDashed = 6,
    kBarlineInvisible = 7,
};

// Undo state of a barline: the engraved object's, then the three style
// words. Left out: the drawn twin (run-time, bound by each open score).
class CEngraveBarlineUndoSnapshot : public CEngraveUndoSnapshot {
public:
    int style[3] = {0, 0, 0};
};

class CEngraveBarline : public CEngrave {
    DECLARE_SERIAL(CEngraveBarline)
public:
    CEngraveBarline() = default;
    // A new single barline taken into the measure's barline slot.
    CEngraveBarline(CUndoManager* undo, CTrackMeasure* measure);

    // The owner measure, the style word and the two further bytes.
    void Serialize(CArchive& ar) override;

    int IsBarline() const override { return 1; }
    // The drawn barline that shows the record (one per open score, chained).
    void SetLinkedOndrel(COndrel* drawn) override { m_pLinked = drawn; }
    COndrel* GetLinkedOndrel() const override { return m_pLinked; }

    CTrackMeasure* GetMeasure() const;
    // Plain owner change; the measure's slot operations record the objects.
    void SetMeasure(CTrackMeasure* measure);
    int GetStyle() const { return m_nStyle[0]; }
    // Touches the record, then sets.
    void SetStyle(CUndoManager* undo, int style);
    // The description: the style and the two further values, copied as one.
    void GetStyleWords(int words[3]) const;
    void SetStyleWords(CUndoManager* undo, const int words[3]);
    void SetDescription(CUndoManager* undo, const int words[3]) { SetStyleWords(undo, words); }
    void CopyStyleFrom(CUndoManager* undo, const CEngraveBarline* other);

    CUndoSnapshot* CreateSnapshot() override { return new CEngraveBarlineUndoSnapshot; }
    void SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) override;
    template <class Visit>
    void VisitSnapshotFields(Visit& visit, CEngraveBarlineUndoSnapshot& s) {
        CEngrave::VisitSnapshotFields(visit, s);
        visit(m_nStyle, s.style);
    }

private:
    int m_nStyle[3] = {kBarlineSingle, 0, 0};
    COndrel* m_pLinked = nullptr;
};

}  // namespace KE
