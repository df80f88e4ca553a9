#include "app/document/MusicXmlDoc.h"

#include <QDir>
#include <QFileInfo>

#include "app/shell/MidiConfigService.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/musicxml/MusicXmlImport.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/TrackList.h"

namespace CX {

bool CMusicXmlDoc::IsMusicXmlPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("xml") || suffix == QLatin1String("musicxml");
}

bool CMusicXmlDoc::OnOpenDocument(const QString& path) {
    if (IsZeroLength(path)) {
        CPromptService::Current().Ask(ZeroLengthText(path), EPromptButtons::Ok, EPromptIcon::Warning);
        return false;
    }
    SetStatus(QStringLiteral("Opening MusicXML file . . ."));
    std::unique_ptr<KE::CSong> song;
    KE::CEngineResult result;
    try {
        result = KE::LoadMusicXmlFileIntoSong(path.toStdString(), song);
    } catch (...) {
        result = KE::CEngineResult::FromCurrentException("read", KE::kMusicXmlImportError,
                                                         "The MusicXML file could not be read.");
    }
    SetStatus({});
    if (!result || !song) {
        // Said as what it is: a MusicXML file this program could not read, not a damaged song file.
        QString text =
            QStringLiteral("File %1 could not be opened as a MusicXML file.").arg(QDir::toNativeSeparators(path));
        const QString engine = QString::fromStdString(result.Text()).trimmed();
        if (!engine.isEmpty()) text += QStringLiteral("\n\n") + engine;
        CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Error);
        return false;
    }
    // The song is built with undo off and becomes the document's, with its callbacks.
    song->SetUndoEnabled(0);
    song->SetHostCallbacks(&SongBeforeChangeCallback, &SongAfterEditCallback, this);
    const QFileInfo info(path);
    song->SetPathName(path.toStdString());
    song->SetFileName(QDir(info.path()).filePath(info.completeBaseName()).toStdString(), 0);
    int overflow = 0;
    if (song->GetTrackList()) song->GetTrackList()->AssignAutoChannels(nullptr, &overflow);
    // The file names no devices of this computer: the staves play on the set-up's default one.
    if (KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig())
        song->FallBackToDefaultDevices(nullptr, *config);
    // The program's settings as a transcribed song takes them, its fonts kept.
    ApplyDefaultsToSong(*song, true, false, false, false);
    ApplyDefaultsToSong(*song, false, false, false, false);
    SetSong(std::move(song));
    m_song->SetUndoEnabled(1);
    m_song->GetUndoManager()->ClearAll();
    m_song->ClearModified();
    m_modified = false;
    m_needsDefaults = true;
    SetPathName(path, true);
    if (result.HasWarning())
        CPromptService::Current().Ask(QString::fromStdString(result.Text()), EPromptButtons::Ok, EPromptIcon::Warning);
    return true;
}

void CMusicXmlDoc::SetPathName(const QString& path, bool addToRecent) {
    m_path.clear();
    SetTitle(QFileInfo(path).completeBaseName());
    // The MusicXML file is what the user opened: it is offered again from the recent list.
    if (addToRecent)
        if (CQVApp* app = GetQVApp()) app->AddToRecentFileList(QFileInfo(path).absoluteFilePath());
}

}  // namespace CX
