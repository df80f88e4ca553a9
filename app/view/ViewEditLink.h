#pragma once
// Joins a score view to the edit cycle: the view's state for undo, its undo
// object as the listener of the song's undo manager, and the cycle itself.
// The view keeps one from its initial update to its destruction and sends its
// edits, undo and redo through it.
#include <memory>
#include <string>

#include "app/view/EditCycleView.h"

class QShortcut;

namespace CX {

class CEditCycle;
class CQVView;
class CViewUndoObject;

class CViewEditLink : public CEditCycleView {
public:
    // Becomes the listener of the song's undo manager at once.
    explicit CViewEditLink(CQVView& view);
    ~CViewEditLink() override;
    CViewEditLink(const CViewEditLink&) = delete;
    CViewEditLink& operator=(const CViewEditLink&) = delete;

    CEditCycle& Cycle() { return *m_cycle; }
    CViewUndoObject& UndoObject() { return *m_undoObject; }

    // ---- what the cycle asks of the view ----
    KE::CScore* EditScore() const override;
    KE::CSong* EditSong() const override;
    bool IsPlaying() const override;
    KE::CRangeSelectionEngine* RangeSelection() override;
    long CurrentPageMeasure() const override;
    void SetCurrentPageMeasure(long measure) override;
    long CurrentPageLastMeasure() const override;
    long SnapshotWord() const override;
    void SetSnapshotWord(long word) override;
    void AfterUndoRedo(bool undone) override;
    // The edit tools, once the program has them: undo brings their state back.
    void SetTools(CToolHost* tools) { m_tools = tools; }
    CToolHost* Tools() const override { return m_tools; }

private:
    CQVView& m_view;
    std::unique_ptr<CViewUndoObject> m_undoObject;
    std::unique_ptr<CEditCycle> m_cycle;
    // Ctrl+Z and Ctrl+Y, as the Edit menu's undo and redo entries name them.
    std::unique_ptr<QShortcut> m_undoKey, m_redoKey;
    CToolHost* m_tools = nullptr;
};

}  // namespace CX
