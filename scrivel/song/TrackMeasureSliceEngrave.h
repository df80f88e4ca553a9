#pragma once
// CTrackMeasureSliceEngrave: the base of the engraved objects attached to one
// slice of a track measure (text cells, lyrics, chord names, dynamic marks,
// rehearsal marks, tie directions, fingerings, accompaniment styles). The
// slice keeps them in its list in the order they were attached; each points
// back to the slice as its owner.
#include <string>

#include "scrivel/song/Engrave.h"

namespace KE {

class CEngravingFilter;
class CScore;
class CStaffDescription;
class CTrackMeasureSlice;

class CTrackMeasureSliceEngrave : public CEngrave {
    DECLARE_DYNAMIC(CTrackMeasureSliceEngrave)
public:
    using CEngrave::CEngrave;
    int IsSliceAttached() const override { return 1; }
    // The owner, which must be a slice.
    void Serialize(CArchive& ar) override;

    // A copy of the same class attached to the target slice (the target's
    // measure is marked dirty); the base has none.
    virtual CTrackMeasureSliceEngrave* Clone(CUndoManager* undo, CTrackMeasureSlice* slice);
    // The undo snapshot's copy keeps its own meaning beside this one.
    using CEngrave::Clone;
    // Rehearsal marks, chord names, tempo texts, markers and accompaniment
    // styles: drawn for the conductor track.
    virtual int IsConductorKind() const { return 0; }
    // Whether the pass leaves the object out for this staff.
    virtual int IsHidden(const CStaffDescription* staff, const CEngravingFilter& filter) const { return 0; }
    // Makes the drawn twin; the base has none.
    virtual void CreateOndrel(CUndoManager* undo, CScore* score, CTrack* track, int measureIndex,
                              CTrackMeasureSlice* slice, const CEngravingFilter& filter);
    // Chord names, lyrics, sound changes, dynamic marks, rehearsal marks,
    // tempo texts, markers and accompaniment styles.
    virtual int IsCellKind() const { return 0; }
    // Accompaniment styles are written in their own pass.
    virtual int IsAccompanimentStyle() const { return 0; }

    // What the measures ask of the text kinds.
    virtual int IsLyric() const { return 0; }
    virtual int IsChordName() const { return 0; }
    // One line of the text (a lyric's verses are its lines); false past the last.
    virtual bool GetLine(int line, std::string& text) const {
        (void)line;
        text.clear();
        return false;
    }
    virtual std::string GetText() const { return {}; }
    virtual void SetText(CUndoManager* undo, const std::string& text) { (void)undo, (void)text; }
    // Line n becomes the text, the other lines keep their places.
    virtual void SetLine(CUndoManager* undo, int n, const std::string& text) { (void)undo, (void)n, (void)text; }
    // Line `sourceLine` of the source text (by LF) in place of line `targetLine`.
    virtual void CopyLineFrom(CUndoManager* undo, const std::string& source, int sourceLine, int targetLine) {
        (void)undo, (void)source, (void)sourceLine, (void)targetLine;
    }
    // Deletes the object (leaving its slice) when its text is blank.
    virtual bool DeleteIfBlank(CUndoManager* undo) {
        (void)undo;
        return false;
    }

    // The engraved layer's maker of a new lyric attached to a slice; null
    // until that layer registers it.
    static CTrackMeasureSliceEngrave* (*s_pfnNewLyric)(CUndoManager* undo, CTrackMeasureSlice* slice);
};

}  // namespace KE
