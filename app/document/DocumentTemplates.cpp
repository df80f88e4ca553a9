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

void CDocumentTemplates::Register(ViewFactory views) {
    CStandInMainFrame::SetDocumentTemplate([views](const QString& path) -> CShellView* {
        std::unique_ptr<CQVDoc> document = OpenDocument(path);
        if (!document) return nullptr;
        if (views) return views(std::move(document));
        CQVDoc* raw = document.get();
        return new CStandInSongView(std::move(document), [raw] { return raw->GetSong(); });
    });
}

}  // namespace CX
