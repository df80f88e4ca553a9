#include "app/shell/StandInSongDocument.h"

#include <QFileInfo>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/Song.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace CX {

CStandInSongDocument::CStandInSongDocument() = default;
CStandInSongDocument::~CStandInSongDocument() = default;

QString CStandInSongDocument::Title() const { return QFileInfo(m_path).fileName(); }

KE::CUndoManager* CStandInSongDocument::UndoManager() {
    return m_song && m_song->IsUndoEnabled() ? m_song->GetUndoManager() : nullptr;
}

KE::CEngineResult CStandInSongDocument::ReadMidiSong(const std::string& path, std::unique_ptr<KE::CSong>& song) {
    song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
    KE::CMidiImportOptions options;
    options.quiet = true;
    KE::CEngineResult result = KE::LoadMidiFileIntoSong(path, *song, options);
    if (!result) {
        song.reset();
        return result;
    }
    song->SetUndoEnabled(0);
    KE::CTranscriptionOptions transcription;
    transcription.splitVoices = 1;
    transcription.removeOverlaps = 1;
    try {
        if (!KE::TranscribeImportedSong(*song, transcription, KE::SImportTranscriptionOptions{})) {
            song.reset();
            return KE::CEngineResult::Failure(KE::kInternalErrorCode, "The song could not be transcribed.");
        }
    } catch (...) {
        song.reset();
        return KE::CEngineResult::FromCurrentException("transcription", KE::kInternalErrorCode,
                                                       "The song could not be transcribed.");
    }
    song->SetUndoEnabled(1);
    return result;
}

KE::CEngineResult CStandInSongDocument::Load(const QString& path) {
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
        song.reset();
        result = KE::CEngineResult::FromCurrentException("open", KE::kFileOpenError, "The file could not be read.");
    }
    if (!result || !song)
        return result ? KE::CEngineResult::Failure(KE::kFileOpenError, "The file could not be read.") : result;
    m_song = std::move(song);
    m_path = path;
    return result;
}

}  // namespace CX
