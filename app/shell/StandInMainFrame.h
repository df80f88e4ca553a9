#pragma once
// The application's link to the product's main frame until the score
// document and view exist: songs opened from files become child windows
// with a plain view of the song, and commands posted from other threads
// reach the frame's command routing.
#include <QString>
#include <functional>
#include <memory>

#include "app/shell/MainFrameLink.h"
#include "platform/core/MessageReceiver.h"

namespace CX {

class CCantrixMainFrame;
class CChildFrame;
class CStandInSongDocument;

class CShellView;

class CStandInMainFrame : public CMainFrameLink {
public:
    // Opens a file as a document with its view; null when that failed (the
    // document has said why). Without one, files open as stand-in songs.
    using DocumentTemplate = std::function<CShellView*(const QString& path)>;
    static void SetDocumentTemplate(DocumentTemplate opener);

    CStandInMainFrame();
    ~CStandInMainFrame() override;

    CCantrixMainFrame* Frame() const { return m_frame.get(); }

    // ---- CMainFrameLink ----
    QWidget* GetWindow() override;
    KE::CSong* GetActiveSong() override;
    QString GetStatusText() const override;
    void SetStatusText(const QString& text) override;
    void ShowStatusWarning(const QString& text) override;
    void StopEveryPlayback() override;
    void RedrawActiveDocument() override;
    // The application's idle work reaches the frame it links to.
    void RefreshActiveViewWithoutPage() override;
    void UpdateIdleControls() override;
    bool OpenDocumentFile(const QString& path) override;

    // Receives the commands posted from other threads (WM_COMMAND).
    HWND GetMessageWindow() const { return m_messages->GetSafeHwnd(); }
    // Called with the path of every document opened.
    void SetOpenedHandler(std::function<void(const QString& path)> handler) { m_opened = std::move(handler); }
    int GetDocumentCount() const;
    CStandInSongDocument* GetDocument(int index) const;

private:
    // The child window whose document shows the file; null when none does.
    CChildFrame* FindChildShowing(const QString& path) const;

    std::unique_ptr<CCantrixMainFrame> m_frame;
    std::unique_ptr<CMessageReceiver> m_messages;
    std::function<void(const QString&)> m_opened;
};

}  // namespace CX
