#include "app/document/MidiDoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/shell/TemplateSong.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/transcribe/ImportedSongTranscription.h"
#include "scrivel/transcribe/TranscriptionOptions.h"

namespace CX {

namespace {

constexpr int kNoMidiHeader = 908;
constexpr qint64 kLargestWebPage = 30000;
// The settings' default fonts are larger than the engine's new-song fonts and
// set lyrics and names in bold; transcribed songs keep the engine's fonts
// until the reference pages are drawn again with the settings' ones.
constexpr bool kTranscribedSongsTakeDefaultFonts = false;

// A download that brought the site's page instead of the file.
bool IsWebPage(const QString& path, const KE::CEngineResult& result) {
    if (result.code != kNoMidiHeader) return false;
    QFile file(path);
    if (file.size() >= kLargestWebPage || !file.open(QIODevice::ReadOnly)) return false;
    return file.read(499).contains("<HTML>");
}

// Shown once, with the engine's own text when it gave one.
void ReportMidiError(CMidiDoc* document, const KE::CEngineResult& result, bool transcribing) {
    if (!document) return;
    QString text = QString::fromStdString(result.message);
    if (text.isEmpty())
        text = transcribing ? QStringLiteral("Error transcribing MIDI file, perhaps due to bad data")
                            : QStringLiteral("Cannot read MIDI file");
    if (result.code) text += QStringLiteral(" (error %1)").arg(result.code);
    if (!result.detail.empty()) text += QStringLiteral("\n\n") + QString::fromStdString(result.detail);
    CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Error);
}

// The reader formats a full score it adds from the template, but keeps the
// part it finds already showing every track as it is: that part is the full
// score too, and takes the template's layout as well.
void FormatFullScore(KE::CSong& song, const CTemplateSong& fullScore) {
    KE::CListStaffArrangement* parts = song.GetPartList();
    if (!fullScore.Part() || !parts) return;
    std::vector<KE::CTrack*> tracks;
    song.GetTrackList()->CollectTracks(tracks, false);
    const auto voiced = std::count_if(tracks.begin(), tracks.end(), [](const KE::CTrack* track) {
        return track->HasSoundingEvents() || track->HasLyrics();
    });
    if (voiced < 2) return;
    if (KE::CStaffArrangement* part = parts->FindMatchingPart(tracks, nullptr, nullptr))
        part->CopyFormat(nullptr, fullScore.Part(), fullScore.Song());
}

}  // namespace

void CMidiDoc::FillTranscriptionOptions(KE::CTranscriptionOptions& options) {
    CAppSettings* settings = nullptr;
    if (CQVApp* app = GetQVApp()) settings = app->GetSettings();
    if (settings) {
        settings->GetTranscriptionOptions(options);
        options.lockMode = settings->GetLockMidiFileNotes() ? KE::kNotesLocked : KE::kNotesUnlocked;
        return;
    }
    // No settings to read: their defaults.
    options.splitVoices = 1;
    options.removeOverlaps = 1;
    options.smallestKeptRest = KE::GetDefaultMinRestNotRemoved();
    options.lockMode = KE::kNotesLocked;
}

CMidiDoc::CMidiDoc() { m_needsDefaults = true; }

bool CMidiDoc::OnOpenDocument(const QString& path) {
    std::unique_ptr<KE::CSong> song;
    return OpenMidiFile(path, this, true, song);
}

KE::CEngineResult CMidiDoc::ReadHostSong(const std::string& path, std::unique_ptr<KE::CSong>& song) {
    KE::CEngineResult result = KE::CEngineResult::Success();
    if (!OpenMidiFile(QString::fromStdString(path), nullptr, false, song, &result) && result)
        result = KE::CEngineResult::Failure(KE::kFileOpenError, "The MIDI file could not be read.");
    return result;
}

bool CMidiDoc::OpenMidiFile(const QString& path, CMidiDoc* document, bool /*stopPlayback*/,
                            std::unique_ptr<KE::CSong>& songOut, KE::CEngineResult* resultOut) {
    songOut.reset();
    KE::CEngineResult ignored;
    KE::CEngineResult& result = resultOut ? *resultOut : ignored;
    const QFileInfo info(path);
    if (!info.isFile()) {
        result = KE::CEngineResult::Failure(KE::kFileOpenError, "The file could not be found.");
        if (document)
            document->ReportSaveLoadException(path, KE::CEngineResult::Failure(KE::kFileOpenError, ""), false);
        return false;
    }
    if (info.size() == 0) {
        result = KE::CEngineResult::Failure(KE::kFileOpenError, ZeroLengthText(path).toStdString());
        SetStatus({});
        CPromptService::Current().Ask(ZeroLengthText(path), EPromptButtons::Ok, EPromptIcon::Warning);
        return false;
    }
    if (document) SetStatus(QStringLiteral("Opening MIDI file . . ."));

    auto song = document ? std::make_unique<KE::CSong>(&SongBeforeChangeCallback, &SongAfterEditCallback, document, 1)
                         : std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
    song->SetUndoEnabled(0);
    song->SetPathName(path.toStdString());
    song->SetFileName(QDir(info.path()).filePath(info.completeBaseName()).toStdString(), 0);
    if (document) document->m_fromMidi = true;
    ApplyDefaultsToSong(*song, true, true, true, kTranscribedSongsTakeDefaultFonts);
    KE::CMidiImportOptions options;
    options.quiet = true;
    // Staves take the default device with its first sound, so that a sound
    // change can be placed before anything has played.
    options.midiConfig = CMidiConfigService::GetCurrentMidiDeviceConfig();
    try {
        // Read afresh for every file, so that a changed template counts at once.
        CTemplateSong fullScore, trackPart;
        if (CQVApp* app = GetQVApp())
            if (CAppSettings* settings = app->GetSettings()) {
                fullScore.Load(*settings, CTemplateSong::kMidiFileDefault);
                trackPart.Load(*settings, CTemplateSong::kExtractedPart);
            }
        options.fullScoreTemplate = fullScore.Part();
        options.trackPartTemplate = trackPart.Part();
        bool marked = false;
        result = KE::LoadMidiFileIntoSong(path.toStdString(), *song, options, &marked);
        if (document)
            document->m_karaoke = marked || info.suffix().compare(QLatin1String("kar"), Qt::CaseInsensitive) == 0;
        if (result) FormatFullScore(*song, fullScore);
    } catch (...) {
        result = KE::CEngineResult::FromCurrentException("read", KE::kFileOpenError, "Cannot read MIDI file");
    }
    if (!result) {
        SetStatus({});
        if (document && IsWebPage(path, result))
            CPromptService::Current().Ask(
                QStringLiteral("The file %1 is a web page, not a MIDI file. Perhaps the web site did not allow the "
                               "MIDI file to be downloaded.")
                    .arg(QDir::toNativeSeparators(path)),
                EPromptButtons::Ok, EPromptIcon::Warning);
        else
            ReportMidiError(document, result, false);
        return false;
    }

    if (document) SetStatus(QStringLiteral("Transcribing MIDI file . . ."));
    if (kTranscribedSongsTakeDefaultFonts) CopyDefaultFonts(*song);
    KE::CTranscriptionOptions transcription;
    FillTranscriptionOptions(transcription);
    // Nothing holds the new song's measures yet: a track's measures of nothing
    // stay as their state until something reads them, so that a file of many
    // near-silent tracks does not cost a measure object per track and measure.
    transcription.keepBlankMeasuresAsState = true;
    try {
        if (!KE::TranscribeImportedSong(*song, transcription, KE::SImportTranscriptionOptions{}))
            result = KE::CEngineResult::Failure(0, "");
    } catch (const KE::COndrelException& e) {
        result = KE::CEngineResult::FromException(e);
    } catch (...) {
        result = KE::CEngineResult::FromCurrentException("transcription", 0, "");
        result.code = 0;
    }
    if (!result) {
        SetStatus({});
        ReportMidiError(document, result, true);
        return false;
    }

    if (document) {
        document->SetSong(std::move(song));
        document->SetPathName(path, true);
        document->m_modified = false;
        document->m_song->SetUndoEnabled(1);
        SetStatus({});
        return true;
    }
    song->SetUndoEnabled(1);
    songOut = std::move(song);
    return true;
}

void CMidiDoc::SetPathName(const QString& path, bool addToRecent) {
    const QFileInfo info(path);
    const QString full = info.absoluteFilePath();
    if (addToRecent)
        if (CQVApp* app = GetQVApp()) app->AddToRecentFileList(full);
    CQVDoc::SetPathName(QDir(info.absolutePath()).filePath(info.completeBaseName() + QStringLiteral(".ond")), false);
    m_askBeforeReplacing = true;
}

}  // namespace CX
