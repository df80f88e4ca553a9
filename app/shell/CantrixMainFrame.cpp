#include "app/shell/CantrixMainFrame.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "app/shell/CantrixMenuBar.h"
#include "app/shell/CommandTarget.h"
#include "app/shell/EditTool.h"
#include "app/shell/PromptService.h"
#include "app/shell/ShellView.h"

namespace CX {

namespace {

// Text entry of a dialog or page: typed characters belong to it.
bool TakesTyping(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
            return true;
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable()) return true;
        if (w->property("cxTakesTyping").toBool()) return true;  // the web page view
    }
    return false;
}

}  // namespace

CCantrixMainFrame::CCantrixMainFrame(QWidget* parent, std::unique_ptr<CPaneTimers> timers)
    : CMainFrame(parent, std::move(timers)) {
    m_menuBar = new CCantrixMenuBar(this);
    setMenuBar(m_menuBar);
}

QMenuBar* CCantrixMainFrame::GetMenuBarMenu() const { return m_menuBar; }

bool CCantrixMainFrame::OnCmdMsg(int id) {
    if (!FocusVetoes()) {
        const bool scoreView = GetActiveScoreView() != nullptr;
        if (CCommandTarget* palette = Target(ETarget::ToolPalette); scoreView && palette && palette->OnCommand(id))
            return true;
        if (CCommandTarget* modes = Target(ETarget::MouseModeManager); modes && modes->OnCommand(id)) return true;
        if (CCommandTarget* bar = Target(ETarget::MainToolBar);
            bar && m_mainToolBarVisible && scoreView && bar->OnCommand(id))
            return true;
    }
    return CMainFrame::OnCmdMsg(id);
}

bool CCantrixMainFrame::OnTypedChar(QKeyEvent* key) {
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    if (text.size() != 1) return false;
    QChar c = text[0];
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    // Caps Lock alone turns letters upper case; the codes are lower case.
    if (c.isLetter() && !shift) c = c.toLower();
    if (key->key() == Qt::Key_Q && shift) c = QLatin1Char('Q');
    return OnTypedCharacter(c, shift);
}

bool CCantrixMainFrame::OnTypedCharacter(QChar c, bool /*shift*/) {
    if (TakesTyping(QApplication::focusWidget())) return false;
    if (CEditTool* tool = GetCurrentTool(); tool && tool->TakesTypedChars()) return false;
    if (c == QLatin1Char('Q')) {
        CPromptService::Current().Ask(QString::fromLatin1(kShiftQMessage), EPromptButtons::Ok, EPromptIcon::Information,
                                      this);
        return false;
    }
    if (IsQuickCommandTyping()) {
        if (MatchQuickCommand(c)) return true;
        if (c == QLatin1Char('q')) {
            StartQuickCommand();
            return true;
        }
        ClearQuickCommand();
        return false;
    }
    if (c == QLatin1Char('q')) {
        StartQuickCommand();
        return true;
    }
    return false;
}

bool CCantrixMainFrame::RouteCharToTool(CShellView* view, QChar c, bool shift, bool ctrl) {
    // A letter whose case disagrees with Shift was typed with Caps Lock on.
    if (c.isLetter() && c.isUpper() != shift) c = c.isUpper() ? c.toLower() : c.toUpper();
    if (CMainFrame::RouteCharToTool(view, c, shift, ctrl)) return true;
    return RouteCharToPalette(c, ctrl);
}

void CCantrixMainFrame::OnChildFrameChange(bool activating) {
    if (IsDestroying()) return;
    CMainFrame::OnChildFrameChange(activating);
    if (!activating) {
        // The leaving child is still listed until it is gone.
        QTimer::singleShot(0, this, [this] { RefreshMenus(); });
        return;
    }
    RefreshMenus();
}

void CCantrixMainFrame::RefreshMenus() {
    const bool song = GetActiveSongDoc() != nullptr || GetActiveScoreView() != nullptr;
    if (song != m_menuBar->IsSongMenu()) m_menuBar->Build(song);
    m_menuBar->UpdatePartCombo(GetActiveScoreView());
}

}  // namespace CX
