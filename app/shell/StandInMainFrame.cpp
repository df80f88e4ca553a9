#include "app/shell/StandInMainFrame.h"

#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/CustomStatusBar.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/shell/ShellDocument.h"
#include "app/shell/ShellView.h"
#include "app/shell/StandInSongDocument.h"
#include "app/shell/StandInSongView.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"

namespace CX {

namespace {

// A static inside a function is made at its first use, so the template can be set before a frame
// exists; it is shared by the whole class.
CStandInMainFrame::DocumentTemplate& Template() {
    static CStandInMainFrame::DocumentTemplate opener;
    return opener;
}

}  // namespace

void CStandInMainFrame::SetDocumentTemplate(DocumentTemplate opener) { Template() = std::move(opener); }

// The receiver's callback uses m_frame, which is declared before m_messages and so is ready before
// a message can arrive.
CStandInMainFrame::CStandInMainFrame()
    : m_frame(std::make_unique<CCantrixMainFrame>()),
      m_messages(std::make_unique<CMessageReceiver>([this](UINT message, WPARAM wParam, LPARAM) {
          if (m_frame) m_frame->OnPostedMessage(message, wParam);
      })) {
    m_frame->setWindowTitle(QStringLiteral("Cantrix"));
    m_frame->SetDocumentOpener([this](const QString& path) { return OpenDocumentFile(path); });
    m_frame->RestorePlacement();
}

CStandInMainFrame::~CStandInMainFrame() {
    // The receiver goes first, so that no posted command reaches a frame being taken down. reset()
    // clears m_frame before it deletes the frame, so the null checks in the idle methods also hold
    // for calls made during that deletion.
    m_messages.reset();
    m_frame.reset();
}

QWidget* CStandInMainFrame::GetWindow() { return m_frame.get(); }

void CStandInMainFrame::RefreshActiveViewWithoutPage() {
    if (m_frame) m_frame->RefreshActiveViewWithoutPage();
}

void CStandInMainFrame::UpdateIdleControls() {
    if (m_frame) m_frame->UpdateIdleControls();
}

int CStandInMainFrame::GetDocumentCount() const {
    int count = 0;
    for (QMdiSubWindow* sub : m_frame->MdiArea()->subWindowList())
        if (auto* child = dynamic_cast<CChildFrame*>(sub))
            if (dynamic_cast<CStandInSongView*>(child->View())) ++count;
    return count;
}

// Counts index down over the same windows GetDocumentCount counts: with index 1, the first song
// view lowers it to 0 and the second is returned. Past the end the answer is null, and so it is
// for a song view whose document is of another type.
CStandInSongDocument* CStandInMainFrame::GetDocument(int index) const {
    for (QMdiSubWindow* sub : m_frame->MdiArea()->subWindowList())
        if (auto* child = dynamic_cast<CChildFrame*>(sub))
            if (auto* view = dynamic_cast<CStandInSongView*>(child->View()))
                if (index-- == 0) return view->SongDocument();
    return nullptr;
}

KE::CSong* CStandInMainFrame::GetActiveSong() {
    if (KE::CSong* song = m_frame->GetActiveSong()) return song;
    auto* view = dynamic_cast<CStandInSongView*>(m_frame->GetActiveScoreView());
    return view ? view->Song() : nullptr;
}

QString CStandInMainFrame::GetStatusText() const { return m_frame->GetStatusBar()->BarText(); }

void CStandInMainFrame::SetStatusText(const QString& text) { m_frame->GetStatusBar()->SetBarText(text); }

void CStandInMainFrame::ShowStatusWarning(const QString& text) { m_frame->ShowStatusWarning(text); }

void CStandInMainFrame::StopEveryPlayback() { m_frame->StopEveryPlayback(); }

void CStandInMainFrame::RedrawActiveDocument() {
    if (CShellView* view = m_frame->GetActiveScoreView()) view->update();
}

CChildFrame* CStandInMainFrame::FindChildShowing(const QString& path) const {
    // A built-in song's name never matches a window, so opening it again makes a new one.
    if (CQVApp::IsPseudoPath(path)) return nullptr;
    for (QMdiSubWindow* sub : m_frame->MdiArea()->subWindowList())
        if (auto* child = dynamic_cast<CChildFrame*>(sub))
            if (CShellView* view = child->View(); view && view->Document() && view->Document()->ShowsFile(path))
                return child;
    return nullptr;
}

bool CStandInMainFrame::OpenDocumentFile(const QString& path) {
    const QFileInfo info(path);
    if (Template()) {
        // The built-in songs' names are no files: they reach the document as they stand.
        const QString full = CQVApp::IsPseudoPath(path) ? path : info.absoluteFilePath();
        // A file open already is not read a second time: its window comes forward.
        if (CChildFrame* open = FindChildShowing(full)) {
            if (open->isMinimized()) open->showMaximized();
            m_frame->MdiArea()->setActiveSubWindow(open);
            Raise();
            return true;
        }
        // The document reports its own failures.
        CShellView* view = Template()(full);
        if (!view) return false;
        // The window carries the document's title.
        if (view->windowTitle().isEmpty() && view->Document()) view->setWindowTitle(view->Document()->Title());
        m_frame->AddChild(view)->showMaximized();
        // The branch for a file already open has returned by now, so the handler hears only of new
        // windows.
        if (m_opened) m_opened(full);
        return true;
    }
    // An empty reason means success: each check below fills it on failure, and only an empty one
    // lets the window be made.
    QString reason;
    auto document = std::make_unique<CStandInSongDocument>();
    if (!info.exists()) {
        reason = QStringLiteral("The file does not exist.");
    } else if (!info.isFile()) {
        reason = QStringLiteral("It is not a file.");
    } else {
        const KE::CEngineResult result = document->Load(info.absoluteFilePath());
        if (!result) reason = QString::fromStdString(result.Text());
        // Catches a failed result that carried no text, since a fresh document has no song after a
        // failed Load.
        if (reason.isEmpty() && !document->GetSong()) reason = QStringLiteral("The file could not be read.");
    }
    if (!reason.isEmpty()) {
        // One arg call with both values fills the places in a single pass, so a path that itself
        // contains "%2" is shown unchanged.
        CPromptService::Current().Ask(QStringLiteral("Unable to open the file:\n\n%1\n\n%2").arg(path, reason),
                                      EPromptButtons::Ok, EPromptIcon::Warning, m_frame.get());
        return false;
    }
    // The document moves into the view here, so the lines below take the path from info.
    CChildFrame* child = m_frame->AddChild(new CStandInSongView(std::move(document)));
    child->showMaximized();
    if (CQVApp* app = GetQVApp()) app->AddToRecentFileList(info.absoluteFilePath());
    if (m_opened) m_opened(info.absoluteFilePath());
    return true;
}

}  // namespace CX
