#include "app/shell/StandInMainFrame.h"

#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include "app/shell/HostMidiProcedures.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/shell/StandInSongDocument.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"

namespace CX {

CStandInMainFrame::CStandInMainFrame()
    : m_area(new QMdiArea(this)), m_messages([this](UINT message, WPARAM wParam, LPARAM) {
          if (message == kMsgCommand && m_command) m_command(int(wParam));
      }) {
    setWindowTitle(QStringLiteral("Cantrix"));
    setCentralWidget(m_area);
    m_area->setViewMode(QMdiArea::TabbedView);
    m_area->setDocumentMode(true);
    statusBar()->showMessage(QStringLiteral("Ready"));
    resize(1024, 720);
}

CStandInMainFrame::~CStandInMainFrame() {
    // The child windows go while their documents are still listed.
    delete m_area;
}

CStandInSongDocument* CStandInMainFrame::GetDocument(int index) const {
    return index >= 0 && index < int(m_documents.size()) ? m_documents[std::size_t(index)].first.get() : nullptr;
}

KE::CSong* CStandInMainFrame::GetActiveSong() {
    QMdiSubWindow* active = m_area->activeSubWindow();
    for (auto& [document, window] : m_documents)
        if (window == active || (!active && m_documents.size() == 1)) return document->GetSong();
    return nullptr;
}

QString CStandInMainFrame::GetStatusText() const { return statusBar()->currentMessage(); }

void CStandInMainFrame::SetStatusText(const QString& text) { statusBar()->showMessage(text); }

void CStandInMainFrame::RedrawActiveDocument() {
    if (QMdiSubWindow* active = m_area->activeSubWindow()) active->update();
}

bool CStandInMainFrame::OpenDocumentFile(const QString& path) {
    const QFileInfo info(path);
    QString reason;
    auto document = std::make_unique<CStandInSongDocument>();
    if (!info.exists()) {
        reason = QStringLiteral("The file does not exist.");
    } else if (!info.isFile()) {
        reason = QStringLiteral("It is not a file.");
    } else {
        const KE::CEngineResult result = document->Load(info.absoluteFilePath());
        if (!result) reason = QString::fromStdString(result.Text());
        if (reason.isEmpty() && !document->GetSong()) reason = QStringLiteral("The file could not be read.");
    }
    if (!reason.isEmpty()) {
        CPromptService::Current().Ask(QStringLiteral("Unable to open the file:\n\n%1\n\n%2").arg(path, reason),
                                      EPromptButtons::Ok, EPromptIcon::Warning, this);
        return false;
    }
    KE::CSong* song = document->GetSong();
    const int measures = song->GetConductor() ? song->GetConductor()->GetMeasureCount() : 0;
    auto* label = new QLabel(QStringLiteral("%1\n\n%2 measures").arg(document->GetTitle()).arg(measures));
    label->setAlignment(Qt::AlignCenter);
    QMdiSubWindow* window = m_area->addSubWindow(label);
    window->setWindowTitle(document->GetTitle());
    window->showMaximized();
    m_documents.emplace_back(std::move(document), window);
    connect(window, &QObject::destroyed, this, [this, window] {
        for (auto it = m_documents.begin(); it != m_documents.end(); ++it)
            if (it->second == window) {
                m_documents.erase(it);
                break;
            }
    });
    if (CQVApp* app = GetQVApp()) app->AddToRecentFileList(info.absoluteFilePath());
    if (m_opened) m_opened(info.absoluteFilePath());
    return true;
}

}  // namespace CX
