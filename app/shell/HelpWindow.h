#pragma once
// The window that shows the local help pages: a text browser with back,
// forward and contents. One window serves every request.
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace CX {

class CHelpWindow : public QWidget {
public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // The one window, made on first use.
    static CHelpWindow& Instance();
    bool ShowPage(const QString& path);
    QTextBrowser* Browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
    QToolButton* m_back;
    QToolButton* m_forward;
    QToolButton* m_contents;
};

}  // namespace CX
