#pragma once
// The piano-roll state of the frame: whether it is shown, which timing the
// note tool's edits change, and whether the duration-adjustment bar is up.
// It stands last in the frame's command chain and hands every command no one
// else took to the note tool.
#include "app/shell/CommandTarget.h"
#include "app/view/CantrixViewPianoRoll.h"

namespace CX {

class CCantrixView;
class CToolMgr;

class CPianoRollMgr : public CCommandTarget, public CPianoRollDisplay {
public:
    enum EMode { kAsWritten = 0, kAsPerformed = 1, kBoth = 2 };
    // Toolbars of the palette.
    static constexpr int kAdjustmentBar = 1778;
    static constexpr int kAsWrittenBar = 1770;
    static constexpr int kAsPerformedBar = 1769;
    static constexpr int kBothBar = 1764;
    static constexpr int kNoPianoRollBar = 1771;

    explicit CPianoRollMgr(CToolMgr& tools);

    int GetMode() const { return m_mode; }
    bool IsShownFlag() const { return m_shown; }
    void SetShownFlag(bool shown) { m_shown = shown; }
    bool IsLocking() const { return m_locking; }
    bool IsAdjustmentBarChosen() const { return m_adjustmentBar; }
    CCantrixView* GetActiveView() const;

    // The piano roll counts as shown: with `byPalette`, also while one of its toolbars is current.
    bool IsShown(bool byPalette) const;
    // The mode while a piano-roll toolbar is current, else both.
    int EffectiveMode() const;
    int GetToolbarId() const;
    void ShowPianoRollToolbar();
    // Every view shows the performances while the piano roll counts as
    // shown: filled bars when both timings are edited, outlines else.
    int PerformanceBarMode(const CCantrixView& view) const override;
    void Redraw();
    void TogglePianoRoll();
    bool OnPaletteCommand(int command);

    bool OnCommand(int id) override;
    // Checked state of its own commands; -1 for others.
    int CheckedState(int id) const;

private:
    bool IsPianoRollPaletteShown() const;

    CToolMgr& m_tools;
    bool m_shown = false;
    int m_mode = kBoth;
    bool m_locking = false;
    bool m_adjustmentBar = false;
};

}  // namespace CX
