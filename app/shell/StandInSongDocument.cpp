/*
 * Reads a song by the reader its file suffix selects and keeps it with its path, from which the
 * title comes.
 */
#include "app/shell/StandInSongDocument.h"

#include <QFileInfo>

#include "app/shell/HostRequestHandler.h"
#include "scrivel/song/Song.h"

namespace CX {

CStandInSongDocument::CStandInSongDocument() = default;
CStandInSongDocument::~CStandInSongDocument() = default;

QString CStandInSongDocument::Title() const { return QFileInfo(m_path).fileName(); }

KE::CUndoManager* CStandInSongDocument::UndoManager() {
    return m_song && m_song->IsUndoEnabled() ? m_song->GetUndoManager() : nullptr;
}

KE::CEngineResult CStandInSongDocument::ReadMidiSong(const std::string& path, std::unique_ptr<KE::CSong>& song) {
    return CHostRequestHandler::ReadMidiSong(path, song);
}

KE::CEngineResult CStandInSongDocument::Load(const QString& path) {
    // Only the part after the last dot counts, in lower case: "take.1.MID" gives "mid" and goes to
    // the MIDI reader.
    const QString suffix = QFileInfo(path).suffix().toLower();
    std::unique_ptr<KE::CSong> song;
    KE::CEngineResult result;
    const std::string file = path.toStdString();
    try {
        if (suffix == "mid" || suffix == "midi" || suffix == "kar" || suffix == "rmi") {
            result = ReadMidiSong(file, song);
        } else {
            KE::CSongLoadOptions options;
            options.quiet = true;
            result = KE::CSong::LoadFromFile(file, options, song);
        }
    } catch (...) {
        // Drops a song left half read when the reader threw.
        song.reset();
        result = KE::CEngineResult::FromCurrentException("open", KE::kFileOpenError, "The file could not be read.");
    }
    // A failed result passes through with its own message; a success that brought no song becomes
    // a failure. Either way the earlier song and path stay, as both are replaced only below.
    if (!result || !song)
        return result ? KE::CEngineResult::Failure(KE::kFileOpenError, "The file could not be read.") : result;
    m_song = std::move(song);
    m_path = path;
    return result;
}

}  // namespace CX
