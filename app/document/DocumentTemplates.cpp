#include "app/document/DocumentTemplates.h"

#include <QFileInfo>

#include "app/document/MidiDoc.h"
#include "app/shell/StandInMainFrame.h"
#include "app/shell/StandInSongView.h"

namespace CX {

bool CDocumentTemplates::IsMidiPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("mid") || suffix == QLatin1String("midi") || suffix == QLatin1String("kar") ||
           suffix == QLatin1String("rmi");
}

std::unique_ptr<CQVDoc> CDocumentTemplates::OpenDocument(const QString& path) {
    std::unique_ptr<CQVDoc> document;
    if (IsMidiPath(path)) {
        document = std::make_unique<CMidiDoc>();
        if (!document->OnOpenDocument(path)) return nullptr;
    } else {
        document = std::make_unique<CCantrixDoc>();
        if (!document->OnOpenDocument(path)) return nullptr;
        document->SetPathName(path, true);
    }
    return document;
}

namespace {

CDocumentTemplates::ViewFactory& Views() {
    static CDocumentTemplates::ViewFactory views;
    return views;
}

CShellView* ViewOf(std::unique_ptr<CQVDoc> document) {
    if (!document) return nullptr;
    if (Views()) return Views()(std::move(document));
    CQVDoc* raw = document.get();
    return new CStandInSongView(std::move(document), [raw] { return raw->GetSong(); });
}

}  // namespace

CShellView* CDocumentTemplates::NewSongView(bool buildSong) {
    auto document = std::make_unique<CCantrixDoc>();
    document->SetBuildSong(buildSong);
    if (!document->OnNewDocument()) return nullptr;
    return ViewOf(std::move(document));
}

CShellView* CDocumentTemplates::NewSongFromClipboard(KE::CClipboard* clipboard) {
    return ViewOf(CCantrixDoc::NewFromClipboard(clipboard));
}

void CDocumentTemplates::Register(ViewFactory views) {
    Views() = std::move(views);
    CStandInMainFrame::SetDocumentTemplate([](const QString& path) { return ViewOf(OpenDocument(path)); });
}

}  // namespace CX
