#pragma once
// What the edit cycle and the view's undo state need of a score view. The
// score view implements it; tests use a small fake.

namespace KE {
class CRangeSelectionEngine;
class CScore;
class CSong;
}  // namespace KE

namespace CX {

class CPaletteButtonHost;
class CToolHost;

class CEditCycleView {
public:
    virtual ~CEditCycleView() = default;

    // Null while the view has no song.
    virtual KE::CScore* EditScore() const = 0;
    virtual KE::CSong* EditSong() const = 0;
    // Whether the sequencer plays the view's song.
    virtual bool IsPlaying() const = 0;
    // Stores a changed in-place text as its own edit; true when it did.
    virtual bool CommitTextEditor() { return false; }

    // The view's region; null when it has none.
    virtual KE::CRangeSelectionEngine* RangeSelection() = 0;
    // The first measure of the current page (-1: none).
    virtual long CurrentPageMeasure() const = 0;
    virtual void SetCurrentPageMeasure(long measure) = 0;
    // The last measure of the current page; -1 when there is no current page.
    virtual long CurrentPageLastMeasure() const = 0;

    virtual bool IsPianoRollShown() const { return false; }
    virtual void SetPianoRollShown(bool /*shown*/) {}
    virtual bool AreTrackControlsShown() const { return false; }
    virtual void SetTrackControlsShown(bool /*shown*/) {}
    virtual long SnapshotWord() const = 0;
    virtual void SetSnapshotWord(long word) = 0;

    // Null until the palette and the tools exist.
    virtual CPaletteButtonHost* PaletteButtons() const { return nullptr; }
    virtual CToolHost* Tools() const { return nullptr; }

    // Runs once after undo or redo moved the history, however many steps:
    // the view has its document update every view with the undo or redo hint.
    virtual void AfterUndoRedo(bool undone) = 0;
};

}  // namespace CX
