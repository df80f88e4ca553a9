#pragma once
// The main window until the product's main frame takes its place: child
// windows in a multi-document area, one per opened song, and a status bar.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/MainFrameLink.h"
#include "platform/core/MessageReceiver.h"

class QMdiArea;
class QMdiSubWindow;

namespace CX {

class CStandInSongDocument;

class CStandInMainFrame : public QMainWindow, public CMainFrameLink {
public:
    CStandInMainFrame();
    ~CStandInMainFrame() override;

    // ---- CMainFrameLink ----
    QWidget* GetWindow() override { return this; }
    KE::CSong* GetActiveSong() override;
    QString GetStatusText() const override;
    void SetStatusText(const QString& text) override;
    void RedrawActiveDocument() override;
    bool OpenDocumentFile(const QString& path) override;

    // Receives the commands posted from other threads (WM_COMMAND).
    HWND GetMessageWindow() const { return m_messages.GetSafeHwnd(); }
    void SetCommandHandler(std::function<void(int command)> handler) { m_command = std::move(handler); }
    // Called with the path of every document opened.
    void SetOpenedHandler(std::function<void(const QString& path)> handler) { m_opened = std::move(handler); }
    int GetDocumentCount() const { return int(m_documents.size()); }
    CStandInSongDocument* GetDocument(int index) const;

private:
    QMdiArea* m_area;
    CMessageReceiver m_messages;
    std::function<void(int)> m_command;
    std::function<void(const QString&)> m_opened;
    std::vector<std::pair<std::unique_ptr<CStandInSongDocument>, QMdiSubWindow*>> m_documents;
};

}  // namespace CX
