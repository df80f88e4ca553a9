#pragma once
// The frame's mouse mode: select (clicks select), add (clicks add with the
// current tool) or add entered by key. Its commands come first in the
// frame's chain; the frame keeps the mode's number for the shell's queries.
#include <QPoint>

#include "app/shell/CommandTarget.h"

namespace CX {

class CToolMgr;

class CMouseModeMgr : public CCommandTarget {
public:
    enum EMode { kSelect = 0, kAdd = 1, kAddByKey = 2 };

    explicit CMouseModeMgr(CToolMgr& tools);

    int Mode() const;
    bool IsSelectMode() const { return Mode() == kSelect; }
    bool IsAddMode() const { return Mode() != kSelect; }
    bool IsAddModeByKey() const { return Mode() == kAddByKey; }
    bool IsLocked() const { return m_locked; }
    bool FromKey() const { return m_fromKey; }
    // While the mode changes: the tools' palette switches on the way do not change it again.
    bool IsChangingMode() const { return m_changing; }

    void OnSelectMode();
    void OnSelectModeByKey();
    void OnAddMode(QPoint point = QPoint(-1, -1));
    void OnAddModeByKey();
    void ToggleMode();
    // The Enter rule of the frame: select mode enters add mode and back.
    void EnterRule();
    // True in an add mode (the add cursor shows).
    bool UpdateCursor() const;

    bool OnCommand(int id) override;
    // Checked state of the mode commands; -1 for others.
    int CheckedState(int id) const;

private:
    void EnterAddMode(int mode, QPoint point);
    void SetMode(int mode);
    void FocusView() const;

    CToolMgr& m_tools;
    bool m_locked = false;
    bool m_fromKey = false;
    bool m_changing = false;
};

}  // namespace CX
