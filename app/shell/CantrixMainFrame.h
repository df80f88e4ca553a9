#pragma once

#include "app/shell/MainFrame.h"

namespace CX {

class CCantrixMenuBar;

// The frame the application creates: the main frame with its menu bar, the
// mouse modes, the product's command targets in front of the chain, and
// quick commands taken from the typed characters.
class CCantrixMainFrame : public CMainFrame {
public:
    static constexpr const char* kShiftQMessage =
        "All Quick (Q) commands should be typed without use of the Shift key or Caps Lock.";

    // Mouse modes: selection, adding, step-time entry.
    enum EMouseMode { kSelect = 0, kAdd = 1, kStepTime = 2 };

    explicit CCantrixMainFrame(QWidget* parent = nullptr, std::unique_ptr<CPaneTimers> timers = nullptr);

    CCantrixMenuBar* MenuBar() const { return m_menuBar; }
    QMenuBar* GetMenuBarMenu() const override;

    bool OnCmdMsg(int id) override;
    bool OnTypedCharacter(QChar c, bool shift);
    bool RouteCharToTool(CShellView* view, QChar c, bool shift, bool ctrl) override;
    void OnChildFrameChange(bool activating) override;

    void SetMouseMode(int mode) { m_mouseMode = mode; }
    int MouseMode() const { return m_mouseMode; }
    bool IsSelectMode() const override { return m_mouseMode == kSelect; }
    bool IsAddMode() const override { return m_mouseMode == kAdd || m_mouseMode == kStepTime; }
    bool IsStepTimeMode() const override { return m_mouseMode == kStepTime; }
    void OnSelectMode() override { m_mouseMode = kSelect; }
    void ResetQuickCommand() override { ClearQuickCommand(); }
    // The main toolbar takes commands only while it is shown.
    void SetMainToolBarVisible(bool visible) { m_mainToolBarVisible = visible; }

protected:
    bool OnTypedChar(QKeyEvent* key) override;

private:
    void RefreshMenus();

    CCantrixMenuBar* m_menuBar = nullptr;
    int m_mouseMode = kSelect;
    bool m_mainToolBarVisible = true;
};

}  // namespace CX
