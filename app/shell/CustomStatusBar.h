#pragma once

#include <QColor>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <functional>
#include <memory>

#include "app/shell/PaneTimers.h"
#include "app/shell/ShellView.h"

class QLabel;
class QScrollBar;

namespace CX {

class CPaneTimers;

// The window's status bar: the message pane with normal and timed messages,
// the typed-buffer pane, the location panes and the page scroller and text.
class CCustomStatusBar : public QStatusBar {
public:
    static constexpr int kMessagePane = 0;
    static constexpr int kTrackPane = 200;
    static constexpr int kLocationPane = 201;
    static constexpr int kPitchPane = 202;
    static constexpr int kPagePane = 210;
    static constexpr int kQuickCommandPane = 212;
    static constexpr int kScrollPane = 214;

    static constexpr int kDelayedShowTimer = 120;
    static constexpr int kDelayedClearTimer = 121;
    static constexpr int kFadeDelayTimer = 122;
    static constexpr int kFadeStepTimer = 123;
    static constexpr int kFadeDelayMs = 4000;
    static constexpr int kFadeStepMs = 104;
    static constexpr int kFadeSteps = 24;

    // Takes the timers (null: real ones).
    explicit CCustomStatusBar(QWidget* parent = nullptr, std::unique_ptr<CPaneTimers> timers = nullptr);
    ~CCustomStatusBar() override;

    void SetMessage(const QString* text);
    void SetMessage(const QString& text) { SetMessage(&text); }
    void ShowTimedMessage(const QString& message, const QString* detail = nullptr, int level = 2);
    void ClearTimedMessage();
    void ClearMessage();
    void SetNormalText(const QString& text);
    // A text from elsewhere (menu hints, idle text): held off while a timed
    // message is up.
    void SetBarText(const QString& text);
    // The idle update: the pane shows the current text again.
    void ShowIdleText();
    void ShowDelayedMessage(const QString& text, int delayMs, int durationMs);
    // Timed messages are written here while the application traces.
    void SetTraceHook(std::function<void(const QString&)> trace) { m_trace = std::move(trace); }

    bool IsReadyText() const;
    bool IsTimedMessageUp() const { return m_level != 0; }
    int Level() const { return m_level; }
    int FlashStep() const { return m_flashStep; }
    QString BarText() const;
    QString ToolTipText() const;
    // The message pane's fill colour now; invalid when it is not flashing.
    QColor FlashColor() const;

    void SetQuickCommandPane(const QString& text);
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    void ClearPagePane();
    // The page text and scroller of the view (null: no view).
    void UpdatePagePane(CShellView* view);
    QScrollBar* PageScrollBar() const { return m_scroll; }

    void OnTimer(int id);
    CPaneTimers& Timers() { return *m_timers; }

private:
    QLabel* Pane(int pane) const;
    void ShowText(const QString& text);
    void Redraw();
    void OnPageScroll(int action);

    int m_flashStep = 0;
    QString m_currentText;
    QString m_normalText;
    int m_level = 0;
    QString m_savedText;
    QString m_delayedText;
    int m_delayedDuration = 0;

    std::unique_ptr<CPaneTimers> m_timers;
    QLabel* m_message = nullptr;
    QLabel* m_quick = nullptr;
    QLabel* m_track = nullptr;
    QLabel* m_location = nullptr;
    QLabel* m_pitch = nullptr;
    QScrollBar* m_scroll = nullptr;
    QLabel* m_page = nullptr;
    QPointer<CShellView> m_pageView;
    std::function<void(const QString&)> m_trace;
};

}  // namespace CX
