#include "app/document/DocumentTemplates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include "app/document/MidiDoc.h"
#include "app/document/MusicXmlDoc.h"
#include "app/shell/PromptService.h"
#include "app/shell/StandInMainFrame.h"
#include "app/shell/StandInSongView.h"

namespace CX {

// Looks at the name alone, in either case: "a.b.MID" gives the suffix "mid" and counts, whether or
// not such a file exists.
bool CDocumentTemplates::IsMidiPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("mid") || suffix == QLatin1String("midi") || suffix == QLatin1String("kar") ||
           suffix == QLatin1String("rmi");
}

namespace {

// What the first bytes say the file is, for a name whose suffix does not.
CDocumentTemplates::EFileKind SniffFileKind(const QString& path) {
    QFile file(path);
    // A file that cannot be read counts as a song, so that the song document's open fails on it
    // and reports why.
    if (!file.open(QIODevice::ReadOnly)) return CDocumentTemplates::EFileKind::Song;
    const QByteArray head = file.read(512);
    // An RMID file wraps MIDI data in a RIFF container: four bytes of tag, four of size, then the
    // form type at offset 8. Other RIFF files, such as WAV, differ only there.
    if (head.startsWith("MThd") || (head.startsWith("RIFF") && head.mid(8, 4) == "RMID"))
        return CDocumentTemplates::EFileKind::Midi;
    // A song file begins with its archive's first class tag, the song's.
    if (head.startsWith("\xff\xff") && head.mid(6, 5) == "CSong") return CDocumentTemplates::EFileKind::Song;
    // Searched for rather than expected at the start, because an XML declaration and a document
    // type may come before the root element.
    if (head.contains("<score-partwise")) return CDocumentTemplates::EFileKind::MusicXml;
    return CDocumentTemplates::EFileKind::Unknown;
}

}  // namespace

CDocumentTemplates::EFileKind CDocumentTemplates::FileKindOf(const QString& path) {
    // Built-in names stand for songs held by the program, so they are settled before the checks
    // that look at the disk.
    if (CQVDoc::IsBuiltInSongPath(path)) return EFileKind::Song;
    if (IsMidiPath(path)) return EFileKind::Midi;
    if (CMusicXmlDoc::IsMusicXmlPath(path)) return EFileKind::MusicXml;
    const QFileInfo info(path);
    if (info.suffix().compare(QLatin1String("ond"), Qt::CaseInsensitive) == 0) return EFileKind::Song;
    // A missing or empty file is reported by the song document as such.
    if (!info.isFile() || info.size() == 0) return EFileKind::Song;
    return SniffFileKind(path);
}

QString CDocumentTemplates::UnknownFileText(const QString& path) {
    const QFileInfo info(path);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    // The suffix is added to what the MIME database knows: a PDF gives its description and
    // "(.pdf)", an unrecognised "x.abc" gives "\".abc\" file", and an unrecognised name without a
    // suffix ends as "unknown".
    QString kind = type.isValid() && !type.isDefault() ? type.comment() : QString();
    if (!info.suffix().isEmpty())
        kind = kind.isEmpty() ? QStringLiteral("\".%1\" file").arg(info.suffix())
                              : QStringLiteral("%1 (.%2)").arg(kind, info.suffix());
    if (kind.isEmpty()) kind = QStringLiteral("unknown");
    return QStringLiteral(
               "File %1 cannot be opened: its type is %2.\n\n"
               "Cantrix opens song files (.ond), MIDI and karaoke files (.mid, .midi, .kar, .rmi) "
               "and MusicXML files (.xml, .musicxml).")
        .arg(QDir::toNativeSeparators(path), kind);
}

std::unique_ptr<CQVDoc> CDocumentTemplates::OpenDocument(const QString& path) {
    std::unique_ptr<CQVDoc> document;
    switch (FileKindOf(path)) {
    case EFileKind::Midi:
        document = std::make_unique<CMidiDoc>();
        if (!document->OnOpenDocument(path)) return nullptr;
        break;
    case EFileKind::MusicXml:
        document = std::make_unique<CMusicXmlDoc>();
        if (!document->OnOpenDocument(path)) return nullptr;
        break;
    case EFileKind::Song:
        document = std::make_unique<CCantrixDoc>();
        if (!document->OnOpenDocument(path)) return nullptr;
        // The MIDI and MusicXML documents set their path within their own open; here it follows a
        // successful open, so a failed one does not reach the recent list.
        document->SetPathName(path, true);
        break;
    case EFileKind::Unknown:
        CPromptService::Current().Ask(UnknownFileText(path), EPromptButtons::Ok, EPromptIcon::Warning);
        return nullptr;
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
    // Taken before the move, since the order in which the two arguments are evaluated is not
    // fixed. The view owns the document, so the pointer serves as long as the view does, and
    // asking on each call finds a song that was replaced meanwhile.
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
