/*
 * Holds one song for its views and carries it through opening, saving, MIDI export, default
 * settings and edits. Opening reads into a separate song and hands it to SetSong only on success,
 * so a failed read leaves the current one in place. Edits come back from the song through the
 * static callbacks, which turn its change information into update hints for the registered views.
 * Whether to ask before closing or overwriting rests on m_modified, the song's own flag, m_path
 * and m_askBeforeReplacing, which a successful save resets together.
 */
#include "app/document/QVDoc.h"

#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/PlaybackContext.h"
#include "scrivel/sequencer/RecPlayEngine.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>

#include "app/document/DocumentView.h"
#include "app/document/UpdateHintDoEngraving.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CustomFileDialog.h"
#include "app/shell/MainFrameLink.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "platform/core/AtomicFile.h"
#include "scrivel/engrave/PerformanceToScore.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/midifile/SaveMidiFile.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "undo/UndoManager.h"

namespace CX {

namespace {

// Counted in characters on the finished sentence, before the engine's own text is added.
constexpr int kLongestReport = 126;

// Returned by reference so that the setter can assign to it and callers can test whether one is
// installed; the same pattern serves the two functions like it below.
CQVDoc::SaveNameProvider& NameProvider() {
    static CQVDoc::SaveNameProvider provider;
    return provider;
}

CQVDoc::SequencerRunningQuery& SequencerQuery() {
    static CQVDoc::SequencerRunningQuery query;
    return query;
}

CAppSettings* Settings() {
    CQVApp* app = GetQVApp();
    return app ? app->GetSettings() : nullptr;
}

CQVDoc::BuiltInSongSource& BuiltInSongs() {
    static CQVDoc::BuiltInSongSource source;
    return source;
}

// Takes off the last suffix only: "/a/b.c.ond" becomes "/a/b.c", and a path without a suffix comes
// back unchanged.
QString WithoutExtension(const QString& path) {
    const QFileInfo info(path);
    return info.suffix().isEmpty() ? path : QDir(info.path()).filePath(info.completeBaseName());
}

// The path is lower-cased but the extensions are not, so they must be passed in lower case and
// with their dot.
bool HasExtension(const QString& path, std::initializer_list<const char*> extensions) {
    const QString lower = path.toLower();
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const char* e) { return lower.endsWith(QLatin1String(e)); });
}

}  // namespace

CQVDoc::CQVDoc() = default;

CQVDoc::~CQVDoc() { DeleteSong(); }

// Null both without a song and while undo is off, so callers have to test it.
KE::CUndoManager* CQVDoc::UndoManager() {
    return m_song && m_song->IsUndoEnabled() ? m_song->GetUndoManager() : nullptr;
}

// The old song goes first, through DeleteSong, so that playback of it is stopped before it is
// destroyed. The views are not told here.
void CQVDoc::SetSong(std::unique_ptr<KE::CSong> song) {
    DeleteSong();
    m_song = std::move(song);
}

void CQVDoc::DeleteSong() {
    if (!m_song) return;
    // A run still playing this song stops first: its stop reads the song.
    if (KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager())
        if (KE::CPlaybackContext* run = ports->GetEngine().GetContext(); run && run->Plays(m_song->GetTrackList()))
            ports->GetEngine().Stop(true);
    // Reached only after a run on this song has been stopped; with another song playing, the
    // engine is left alone.
    m_song->SetUndoEnabled(0);
    m_song.reset();
}

// Songs are given this as their before-change callback although the document has nothing to do at
// that point.
void CQVDoc::SongBeforeChangeCallback(KE::CSong*, void*) {}

// The user pointer handed over with the callbacks is the document itself. A result of 0 tells the
// song that updating the views failed; a song without a document gets 1.
int CQVDoc::SongAfterEditCallback(KE::CSong* song, void* document, int measure) {
    if (!document) return 1;
    return static_cast<CQVDoc*>(document)->UpdateViewsAfterEdit(song, measure) ? 1 : 0;
}

void CQVDoc::SetSaveNameProvider(SaveNameProvider provider) { NameProvider() = std::move(provider); }

void CQVDoc::SetBuiltInSongSource(BuiltInSongSource source) { BuiltInSongs() = std::move(source); }

// The comparison is exact, case included. Callers use it to keep these names away from file
// checks, path completion and the recent list.
bool CQVDoc::IsBuiltInSongPath(const QString& path) {
    return path == QLatin1String(kDeviceTestPath) || path == QLatin1String(kNextPlayListPath) ||
           path == QLatin1String(kDrumNotesPath);
}

KE::CSongLoadOptions CQVDoc::LoadOptions() {
    // Quiet: the document reports a failed read itself, once.
    KE::CSongLoadOptions options;
    options.quiet = true;
    options.beforeChange = &SongBeforeChangeCallback;
    options.afterEdit = &SongAfterEditCallback;
    // The loaded song calls back into this document on every edit, so it must not outlive it;
    // m_song keeps it until the destructor deletes it.
    options.userData = this;
    return options;
}

QByteArray CQVDoc::BuiltInSong(const QString& name) { return BuiltInSongs() ? BuiltInSongs()(name) : QByteArray(); }

// Both a missing source and an unknown name yield empty bytes. The result starts as a failure for
// that case, so skipping the read still ends in the report below.
bool CQVDoc::OpenBuiltInSong(const QString& name) {
    const QByteArray bytes = BuiltInSong(name);
    const KE::CSongLoadOptions options = LoadOptions();
    std::unique_ptr<KE::CSong> song;
    KE::CEngineResult result = KE::CEngineResult::Failure(KE::kFileOpenError,
                                                          "The program holds no song by this name.");
    if (!bytes.isEmpty()) {
        try {
            result = KE::CSong::LoadFromMemory(bytes.constData(), size_t(bytes.size()), options, song);
        } catch (...) {
            result = KE::CEngineResult::FromCurrentException("open", KE::kFileOpenError, "The song could not be read.");
        }
    }
    if (!result || !song) {
        // A result that claims success without giving a song is replaced by a failure with no
        // message, so the report does not quote a success.
        ReportSaveLoadException(name, result ? KE::CEngineResult::Failure(KE::kFileOpenError, "") : result, false);
        return false;
    }
    SetSong(std::move(song));
    m_song->SetFileName(name.toStdString(), 0);
    m_modified = false;
    return true;
}

QString CQVDoc::ZeroLengthText(const QString& path) {
    return QStringLiteral("This file %1 cannot be opened because it has a zero file length.").arg(path);
}

void CQVDoc::SetStatus(const QString& text) {
    if (CQVApp* app = GetQVApp())
        if (CMainFrameLink* frame = app->GetMainFrame()) frame->SetStatusText(text);
}

bool CQVDoc::IsZeroLength(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.size() == 0;
}

// True for the file the song was read from or last saved to, and for the document's own path once
// that really is its file.
bool CQVDoc::ShowsFile(const QString& path) const {
    const auto same = [](const QString& a, const QString& b) {
        if (a.isEmpty() || b.isEmpty()) return false;
        // Canonical paths see through links and "..", but are empty for a file that does not
        // exist; then the absolute paths are compared instead.
        const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
        return ca.isEmpty() || cb.isEmpty() ? QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath()
                                            : ca == cb;
    };
    if (IsBuiltInSongPath(path)) return false;
    if (m_song && same(QString::fromStdString(m_song->GetPathName()), path)) return true;
    // For an opened "tune.mid" m_path is already "tune.ond", which this document has not written
    // yet. An existing "tune.ond" is therefore another file until the first save clears the flag.
    return !m_askBeforeReplacing && same(m_path, path);
}

// Sets the song's path and name but not the document's m_path, which the caller sets with
// SetPathName after success.
bool CQVDoc::OnOpenDocument(const QString& path) {
    if (IsBuiltInSongPath(path)) return OpenBuiltInSong(path);
    SetStatus(QStringLiteral("Opening song file . . ."));
    if (IsZeroLength(path)) {
        SetStatus({});
        CPromptService::Current().Ask(ZeroLengthText(path), EPromptButtons::Ok, EPromptIcon::Warning);
        return false;
    }
    const KE::CSongLoadOptions options = LoadOptions();
    // Read into a local, so that the current song survives every early return below.
    std::unique_ptr<KE::CSong> song;
    KE::CEngineResult result;
    try {
        result = KE::CSong::LoadFromFile(path.toStdString(), options, song);
    } catch (...) {
        result = KE::CEngineResult::FromCurrentException("open", KE::kFileOpenError, "The file could not be read.");
    }
    if (!result || !song) {
        SetStatus({});
        ReportSaveLoadException(path, result ? KE::CEngineResult::Failure(KE::kFileOpenError, "") : result, false);
        return false;
    }
    SetSong(std::move(song));
    // A damaged file opens with what was read and counts as changed.
    m_modified = result.HasWarning() || m_song->WasReadIncomplete();
    if (result.HasWarning())
        CPromptService::Current().Ask(QString::fromStdString(result.Text()), EPromptButtons::Ok, EPromptIcon::Warning);
    m_song->SetPathName(path.toStdString());
    m_song->SetFileName(WithoutExtension(path).toStdString(), 0);
    // The MIDI template opened for editing shows the current defaults.
    if (QFileInfo(path).fileName() == QLatin1String(kMidiTemplateFileName)) {
        // The call returns the former setting, which is put back afterwards; with undo off in
        // between, the defaults do not become a step the user could undo.
        const int undo = m_song->SetUndoEnabled(0);
        ApplyDefaults(true, false);
        m_song->SetUndoEnabled(undo);
    }
    SetStatus({});
    return true;
}

void CQVDoc::ReportSaveLoadException(const QString& path, const KE::CEngineResult& result, bool saving) {
    QString text;
    // A missing file gets its own explanation, and the engine's text is then left out since it
    // would add nothing.
    const bool missing = !saving && !QFileInfo::exists(path);
    if (saving)
        text = QStringLiteral("File %1 could not be saved as song (.ond) file.");
    else if (missing)
        text = QStringLiteral(
            "File %1 could not be found,\nperhaps because you are attempting to reopen a file that\n"
            "has been deleted or moved since the last time you saved it.");
    else
        text = QStringLiteral(
            "File %1 could not be opened\naccording to its expected format.\n"
            "An update of Cantrix may open it.");
    QString shown = text.arg(path);
    // The path gives way to the bare file name when the sentence is too long. The saving text has
    // 45 characters without the path, so a path of 81 still fits and one of 82 is shortened; the
    // missing-file text exceeds the limit by itself and shows the name alone.
    if (shown.size() > kLongestReport) shown = text.arg(QFileInfo(path).fileName());
    const QString engine = QString::fromStdString(result.Text()).trimmed();
    if (!engine.isEmpty() && !missing) shown += QStringLiteral("\n\n") + engine;
    CPromptService::Current().Ask(shown, EPromptButtons::Ok, EPromptIcon::Error);
}

// On failure the flags and paths stay as they were, so the document still counts as changed and
// can be saved again.
bool CQVDoc::OnSaveDocument(const QString& path) {
    if (!m_song) return false;
    SetStatus(QStringLiteral("Saving song file . . ."));
    KE::CEngineResult result;
    try {
        result = m_song->SaveToFile(path.toStdString());
    } catch (...) {
        result = KE::CEngineResult::FromCurrentException("save", KE::kFileWriteError, "The file could not be written.");
    }
    if (!result) {
        ReportSaveLoadException(path, result, true);
        const QString warning = QStringLiteral("WARNING: Could not save song file");
        CPromptService::Current().Ask(warning, EPromptButtons::Ok, EPromptIcon::Warning);
        SetStatus(warning);
        return false;
    }
    m_modified = false;
    // From here on m_path is the document's own file: later saves replace it without asking, and
    // ShowsFile recognises it.
    m_askBeforeReplacing = false;
    SetStatus(QStringLiteral("Song file saved"));
    // Once saved, the document is a song file's, whatever it was read from.
    CQVDoc::SetPathName(path, true);
    m_song->SetPathName(path.toStdString());
    m_song->SetFileName(WithoutExtension(path).toStdString(), 0);
    // SaveModified also asks the song's own flag, so clearing m_modified alone would bring the
    // question back at close.
    m_song->ClearModified();
    UpdateAllViews(CDocumentView::kRepaint);
    return true;
}

// Relative names are made absolute because OnFileSave sends a path that is not absolute to Save
// As.
void CQVDoc::SetPathName(const QString& path, bool addToRecent) {
    const QString full = !IsBuiltInSongPath(path) && QFileInfo(path).isRelative() &&
                                 !QFileInfo(path).fileName().isEmpty()
                             ? QFileInfo(path).absoluteFilePath()
                             : path;
    // A MusicXML document keeps no path, so Save asks for a name.
    if (full.endsWith(QLatin1String(".xml"))) return;
    m_path = full;
    SetTitle(QFileInfo(full).fileName());
    if (addToRecent && !IsBuiltInSongPath(path))
        if (CQVApp* app = GetQVApp()) app->AddToRecentFileList(full);
}

// Clearing leaves the title as it is. Otherwise the virtual SetPathName runs, so a MIDI document
// still turns the name into its ".ond" path.
void CQVDoc::SetPathNameOrClear(const QString& path) {
    if (path.isEmpty())
        m_path.clear();
    else
        SetPathName(path);
}

void CQVDoc::SetTitle(const QString& title) {
    QString shown = title;
    // The listed extensions are four characters with their dot, hence the chop: "Tune.MID" shows
    // as "Tune". A title that is nothing but ".ond" is kept, as it would end up empty.
    if (shown.size() > 4 && HasExtension(shown, {".mid", ".ond", ".kar"})) shown.chop(4);
    // Compared after the extension is gone, so going from "Tune.mid" to "Tune.ond" does not
    // disturb the views.
    if (shown == m_title) return;
    m_title = shown;
    for (CDocumentView* view : m_views) view->OnTitleChanged(m_title);
}

// True means the caller may go on and drop the document: nothing had changed, the user declined to
// save, or the save succeeded. Cancel and a failed or abandoned save give false.
bool CQVDoc::SaveModified() {
    // Edits may be known only to the song, so its flag is folded in before deciding.
    if (m_song && m_song->GetModified(0)) m_modified = true;
    if (!m_modified) return true;
    const EPromptAnswer answer = CPromptService::Current().Ask(QStringLiteral("Save changes to %1?").arg(m_title),
                                                               EPromptButtons::YesNoCancel, EPromptIcon::Question);
    if (answer == EPromptAnswer::Cancel) return false;
    if (answer == EPromptAnswer::No) return true;
    return OnFileSave();
}

// An empty string means that no name was chosen, or that there are no settings to build the dialog
// from. An installed provider takes the dialog's place and leaves the export choices untouched.
QString CQVDoc::AskSaveName(const QString& proposed, int kind) {
    if (NameProvider()) return NameProvider()(proposed, kind);
    CQVApp* app = GetQVApp();
    if (!app || !app->GetSettings()) return {};
    CCustomFileDialog::NextFileDialogKind = kind;
    const bool midi = kind == kDialogExportMidi;
    const bool karaoke = midi && proposed.endsWith(QLatin1String(".kar"));
    CCustomFileDialog dialog(
        *app->GetSettings(),
        midi ? (karaoke ? QStringLiteral("Export as Karaoke File") : QStringLiteral("Export as MIDI File"))
             : QStringLiteral("Save As"),
        midi ? (karaoke ? QStringLiteral("kar") : QStringLiteral("mid")) : QStringLiteral("ond"),
        {midi ? (karaoke ? QStringLiteral("Karaoke (*.kar)") : QStringLiteral("MIDI (*.mid)"))
              : QStringLiteral("Song files (*.ond)")},
        proposed, app->GetMainWindow());
    // Replacing is asked below, once, for every way a name is chosen.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // Read only after the dialog was accepted; OnExportMidi clears both members beforehand and
    // passes them on afterwards.
    m_exportQuantize = dialog.QuantizeAsWritten();
    m_exportWriteOut = dialog.WriteOutRepeats();
    return dialog.selectedFiles().front();
}

bool CQVDoc::AllowReplace(const QString& path) {
    return CPromptService::Current().Ask(
               QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path)),
               EPromptButtons::YesNo, EPromptIcon::Warning) == EPromptAnswer::Yes;
}

bool CQVDoc::OnFileSave() {
    // A plain save needs a full path to a song file. Without one, or with the name of an imported
    // file, the user picks a name, so the imported file is not overwritten with song data.
    if (m_path.isEmpty() || HasExtension(m_path, {".mid", ".kar", ".xml"}) || !QFileInfo(m_path).isAbsolute())
        return OnFileSaveAs();
    // Covers the first save of a transcribed MIDI file, whose ".ond" name was derived and not
    // chosen: an unrelated song may already lie there. OnSaveDocument then clears the flag, so the
    // question does not return.
    if (m_askBeforeReplacing && QFileInfo::exists(m_path) && !AllowReplace(m_path)) return false;
    return OnSaveDocument(m_path);
}

bool CQVDoc::OnFileSaveAs() {
    // A document without a path, such as an opened MusicXML file, proposes its title. A leftover
    // "tune.kar" is proposed as "tune.ond".
    QString proposed = m_path.isEmpty() ? m_title + QStringLiteral(".ond") : m_path;
    if (HasExtension(proposed, {".mid", ".kar"})) proposed = WithoutExtension(proposed) + QStringLiteral(".ond");
    const QString chosen = AskSaveName(proposed, kDialogSave);
    if (chosen.isEmpty()) return false;
    if (QFileInfo::exists(chosen) && !AllowReplace(chosen)) return false;
    const bool saved = OnSaveDocument(chosen);
    if (saved && m_song) m_song->SetFileName(WithoutExtension(m_path).toStdString(), 0);
    return saved;
}

// Writes whatever m_song currently is, which ExportMidi relies on when it swaps a copy in. The
// song itself is not marked as saved and m_path stays.
bool CQVDoc::SaveAsMidi(const QString& path, bool /*karaoke*/, int /*ticks1*/, int /*ticks2*/) {
    if (!m_song) return false;
    SetStatus(QStringLiteral("Saving song as MIDI file . . ."));
    KE::CMidiExportOptions options;
    bool outOfChannels = false;
    KE::CEngineResult result = KE::CEngineResult::Success();
    std::string error;
    // Whole or nothing: an existing file is replaced only by a complete one.
    const bool written = CAtomicFile::Write(
        path.toStdString(),
        [&](const CAtomicFile::Append& append) {
            // The exporter's result is kept outside the lambda, because the file writer only
            // learns whether it succeeded and the message below needs its text.
            result = KE::SaveSongAsMidiFile(
                *m_song, [&](const std::uint8_t* bytes, std::size_t size) { return append(bytes, size); }, options,
                &outOfChannels);
            return bool(result);
        },
        &error);
    if (!written) {
        SetStatus({});
        // If the exporter reports success and nothing was written, the fault lay with the file, so
        // the writer's own error is shown.
        const QString detail = QString::fromStdString(result ? error : result.Text());
        CPromptService::Current().Ask(QStringLiteral("Cannot save file %1").arg(QDir::toNativeSeparators(path)) +
                                          (detail.isEmpty() ? QString() : QStringLiteral("\n\n") + detail),
                                      EPromptButtons::Ok, EPromptIcon::Error);
        return false;
    }
    // Only a warning: the file is complete at this point, and the function still returns true.
    if (outOfChannels)
        CPromptService::Current().Ask(
            QStringLiteral("Warning: This MIDI file was saved with more than 16 tracks. One or more tracks assigned "
                           "to Auto Channel were saved using channel 1."),
            EPromptButtons::Ok, EPromptIcon::Warning);
    SetStatus(QStringLiteral("MIDI file saved"));
    return true;
}

// Chooses among three ways to write: from a copy with the repeats written out, from the song with
// its timing changed for the moment, or from the song as it stands. In each the document's song
// ends as it began.
bool CQVDoc::ExportMidi(const QString& path, bool karaoke, bool quantize, bool writeOutRepeats) {
    if (!m_song) return false;
    SetStatus(karaoke ? QStringLiteral("Exporting Karaoke file . . .") : QStringLiteral("Exporting MIDI file . . ."));
    bool saved = false;
    if (writeOutRepeats) {
        // The copy is written and dropped; the document's song never changes.
        auto copy = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
        // The copy was made without callbacks, so changing it does not reach the document's views,
        // and it needs no history since it is thrown away.
        copy->SetUndoEnabled(0);
        if (!copy->WriteOutRepeats(*m_song)) {
            SetStatus({});
            CPromptService::Current().Ask(QStringLiteral("Cannot save file %1\n\nThe repeats could not be written out.")
                                              .arg(QDir::toNativeSeparators(path)),
                                          EPromptButtons::Ok, EPromptIcon::Error);
            return false;
        }
        if (quantize) KE::SetPerformanceToScore(*copy, nullptr);
        // SaveAsMidi writes m_song, so the copy takes its place for that one call. The second swap
        // must follow directly, or the document would be left holding the copy while the real song
        // is destroyed at the end of this block.
        std::swap(m_song, copy);
        saved = SaveAsMidi(path, karaoke, 480, 480);
        std::swap(m_song, copy);
    } else if (quantize) {
        // The written timing goes out in the export's own transaction, which
        // is rolled back once the file is written; a song that keeps no
        // history records this one change for the rollback alone.
        for (CDocumentView* view : m_views) view->StopLayout();
        // Undo must be on before the transaction begins, as the rollback needs its record; the
        // former setting is restored only after the rollback.
        const int undo = m_song->SetUndoEnabled(1);
        // Remembered first, because the temporary timing change may itself mark the song as
        // modified. The flag is cleared at the end only if the song was unmodified here, so real
        // unsaved edits are not lost sight of.
        const bool modified = m_song->GetModified(0) || m_song->GetModified(1);
        m_song->BeginTransaction("Save as MIDI internal transaction", 0);
        try {
            KE::SetPerformanceToScore(*m_song, m_song->GetUndoManager());
            saved = SaveAsMidi(path, karaoke, 480, 480);
        } catch (const KE::COndrelException& e) {
            // A failure of the engine ends here and saved stays false, so control still arrives at
            // the rollback below.
            SetStatus({});
            CPromptService::Current().Ask(QStringLiteral("Cannot save file %1\n\n%2")
                                              .arg(QDir::toNativeSeparators(path),
                                                   QString::fromStdString(KE::CEngineResult::FromException(e).Text())),
                                          EPromptButtons::Ok, EPromptIcon::Error);
        }
        m_song->RollbackTransaction(INT_MAX);
        m_song->SetUndoEnabled(undo);
        if (!modified) m_song->ClearModified();
    } else {
        saved = SaveAsMidi(path, karaoke, 480, 480);
    }
    if (saved)
        if (CQVApp* app = GetQVApp()) app->AddToRecentFileList(QFileInfo(path).absoluteFilePath());
    SetStatus({});
    return saved;
}

bool CQVDoc::OnExportMidi(bool karaoke) {
    // With "/a/tune.ond" the proposal is "/a/tune.mid", or "/a/tune.kar" for karaoke; without a
    // path it is the title with no folder.
    const QString base = m_path.isEmpty() ? m_title : QFileInfo(m_path).completeBaseName();
    const QString folder = m_path.isEmpty() ? QString() : QFileInfo(m_path).path();
    const QString name = base + (karaoke ? QStringLiteral(".kar") : QStringLiteral(".mid"));
    // Cleared because a name provider does not set them, and choices from an earlier dialog would
    // otherwise carry over.
    m_exportQuantize = m_exportWriteOut = false;
    const QString chosen = AskSaveName(folder.isEmpty() ? name : QDir(folder).filePath(name), kDialogExportMidi);
    if (chosen.isEmpty()) return false;
    if (QFileInfo::exists(chosen) && !AllowReplace(chosen)) return false;
    return ExportMidi(chosen, karaoke, m_exportQuantize, m_exportWriteOut);
}

void CQVDoc::ApplyDefaults(bool apply, bool takeTitle) {
    if (m_song) ApplyDefaultsToSong(*m_song, apply, takeTitle, m_fromMidi);
}

// Works in two modes: without apply it only makes sure that initial volumes exist, with apply it
// brings in the title and the settings. The MusicXML document calls it once each way to get both.
void CQVDoc::ApplyDefaultsToSong(KE::CSong& song, bool apply, bool takeTitle, bool fromMidi, bool withFonts) {
    // Null is passed along when the song records no history, as while a file is being opened.
    KE::CUndoManager* undo = song.GetActiveUndoManager();
    if (!apply) {
        song.EnsureInitialVolumes(undo);
        return;
    }
    // Comes before the settings are looked up, so the title is taken from the file name even when
    // there are none. The song must already have its file name by then.
    if (takeTitle) song.SetTitle(undo, song.GetFileName(0));
    CAppSettings* settings = Settings();
    if (!settings) return;
    if (withFonts) CopyDefaultFonts(song);
    song.SetPageTurnAnticipation(undo, settings->GetNewSongPageTurnAnticipation());
    if (KE::CPickupBeatsOptions* pickup = song.GetPickupOptions()) {
        const SPickupOptions o = settings->GetPickupOptions();
        pickup->SetOptions(undo, o.additionalBeats, o.countPartialStartMeasure, o.fullMeasures, o.countHangoverBeats,
                           o.additionalHangoverMeasures, o.evenWithoutMetronome, o.recordingOnly,
                           o.practiceMeasureCount);
    }
    // The song's own spacing is what older files kept; the parts lay out.
    const int stretch = settings->Get(ESetting::StretchPercentage);
    const int staffGap = settings->Get(ESetting::MinVertSpacingBetweenStaves);
    const int systemGap = settings->Get(ESetting::MaxVertSpacingBetweenStaves);
    song.SetStaffAndSystemGap(undo, staffGap, systemGap);
    if (KE::CListStaffArrangement* parts = song.GetPartList())
        for (KE::CStaffArrangement* part = parts->GetHead(); part; part = part->GetNext()) {
            // Parts that already have the wanted spacing are skipped, so applying the defaults
            // again does not change them.
            if (part->GetHorizontalSpacing() != stretch) part->SetHorizontalSpacing(undo, stretch);
            if (part->GetStaffGap() != staffGap || part->GetSystemGap() != systemGap)
                part->SetVerticalSpacing(undo, staffGap, systemGap);
        }
    if (KE::CNoteDurationAdjustmentTable* durations = song.GetNoteDurationTable()) {
        KE::CNoteDurationAdjustmentTable fromSettings;
        settings->GetDurationAdjustments(fromSettings);
        // Unlike the spacing above, the table is copied without the undo manager.
        durations->CopyTable(fromSettings);
    }
    // Only songs that came from MIDI take this setting; others keep what they hold.
    if (fromMidi) song.SetCollapseMultiMeasureRests(settings->Get(ESetting::CollapseMultipleMeasureRests));
}

void CQVDoc::CopyDefaultFonts(KE::CSong& song) {
    CAppSettings* settings = Settings();
    KE::CSongFontManager* fonts = song.GetFontManager();
    KE::CPartFonts* part = song.GetCurrentFontPart();
    if (!settings || !fonts || !part) return;
    // The fonts go to the song's current font part only, one slot for each purpose the settings
    // know.
    KE::CUndoManager* undo = song.GetActiveUndoManager();
    for (int purpose = 0; purpose < CAppSettings::kFontTypeCount; ++purpose)
        fonts->SetSlotFont(undo, part, purpose, settings->GetDefaultFont(purpose));
    // Unnamed faces and sizes come from the default font.
    fonts->ResolveInheritedFonts(undo, part);
}

void CQVDoc::SetSequencerRunningQuery(SequencerRunningQuery query) { SequencerQuery() = std::move(query); }

bool CQVDoc::IsSequencerRunning() {
    // An installed query decides alone; the MIDI service is asked only when there is none.
    if (SequencerQuery()) return SequencerQuery()();
    return CMidiConfigService::IsSequencerRunning();
}

bool CQVDoc::CanClearUndoHistory() const {
    // The order matters: the undo manager is used only once the song is known to exist and to have
    // undo on.
    return m_song && m_song->IsUndoEnabled() && m_song->GetUndoManager()->GetCount() > 0 && !IsSequencerRunning();
}

bool CQVDoc::OnClearUndoHistory() {
    // False here means there was nothing to clear or playback is running, and nothing is shown; a
    // refusal by the user gives false too, but says so in the status line.
    if (!CanClearUndoHistory()) return false;
    if (CPromptService::Current().Ask(
            QStringLiteral("The Clear Undo History command itself cannot be undone.\nDo you wish to continue?"),
            EPromptButtons::YesNo, EPromptIcon::Question) != EPromptAnswer::Yes) {
        SetStatus(QStringLiteral("Clear Undo History command was not executed"));
        return false;
    }
    m_song->GetUndoManager()->ClearAll();
    return true;
}

bool CQVDoc::OnCommand(int id) {
    // Each range takes in its first entry and stops before first plus kMenuEntries. These ids have
    // no case below and go on to the base class when nothing is playing.
    const bool undoOrRedo = (id >= kFirstUndoEntry && id < kFirstUndoEntry + kMenuEntries) ||
                            (id >= kFirstRedoEntry && id < kFirstRedoEntry + kMenuEntries);
    // The history must not move under a running playback.
    if ((undoOrRedo || id == kCommandClearUndoHistory) && IsSequencerRunning()) return true;
    switch (id) {
    case kCommandClearUndoHistory:
        OnClearUndoHistory();
        return true;
    case kCommandAddToRecentList:
        if (!m_path.isEmpty() && !IsBuiltInSongPath(m_path))
            if (CQVApp* app = GetQVApp()) app->AddToRecentFileList(m_path);
        return true;
    case CommandId::FileSave:
        // The outcome is dropped on purpose of the return value: true says that the command was
        // handled, even if the save was cancelled or failed.
        OnFileSave();
        return true;
    case CommandId::FileSaveAs:
        OnFileSaveAs();
        return true;
    case CommandId::FileExportMidi:
    case CommandId::FileExportKaraoke:
        OnExportMidi(id == CommandId::FileExportKaraoke);
        return true;
    default:
        return CShellDocument::OnCommand(id);
    }
}

void CQVDoc::AfterUndoRedo(bool undone) {
    UpdateAllViews(undone ? CDocumentView::kAfterUndo : CDocumentView::kAfterRedo);
    // Set in both directions, so undoing back to the saved state still leads to the question at
    // close.
    m_modified = true;
}

// Runs after each edit, by way of SongAfterEditCallback. False means that the engine threw while
// the views were being updated.
bool CQVDoc::UpdateViewsAfterEdit(KE::CSong* song, int measure) {
    try {
        // INT_MAX stands for no changed measure, in which case the change flags below decide.
        if (song && song->GetLowestChangedMeasure() != INT_MAX) {
            // The smaller number wins: an edit reported at measure 12 with measure 8 as the lowest
            // changed gives a hint for 8.
            const CUpdateHintDoEngraving hint(std::min(measure, song->GetLowestChangedMeasure()));
            UpdateAllViews(CDocumentView::kEngrave, &hint);
        } else {
            const int flags = song ? song->GetChangeFlags() : 0;
            int hint = CDocumentView::kRepaint;
            // Bits 0 to 3 map onto hints 2 to 5, and the lowest set bit wins: flags of 6 have bits
            // 1 and 2 set and give hint 3, flags of 8 give hint 5. With none of them set the views
            // only repaint.
            for (int bit = 0; bit < 4; ++bit)
                if (flags & (1 << bit)) {
                    hint = CDocumentView::kEngraveAll + bit;
                    break;
                }
            UpdateAllViews(hint);
        }
        // A second pass, so every view has had its update before the first one hears of the edit.
        for (CDocumentView* view : m_views) view->OnSongEdited();
    } catch (const KE::COndrelException&) {
        // Stops the layout workers of all views, including those the interrupted loop had not
        // reached. Exceptions of other types pass through to the caller.
        for (CDocumentView* view : m_views) view->StopLayout();
        return false;
    }
    return true;
}

void CQVDoc::UpdateAllViews(int hint, const CUpdateHintDoEngraving* engraving) {
    // Walks the list itself, so a view must not be added or removed from inside OnUpdate.
    for (CDocumentView* view : m_views) view->OnUpdate(hint, engraving);
}

void CQVDoc::RefreshAllViews() {
    // Names no measure, unlike the hint built after an edit.
    const CUpdateHintDoEngraving everything;
    UpdateAllViews(CDocumentView::kEngrave, &everything);
}

void CQVDoc::AddView(CDocumentView* view) {
    // Adding a view twice has no effect, so it is told of each change once. The document keeps a
    // bare pointer and does not delete it: the view must be removed before it is destroyed.
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
}

void CQVDoc::RemoveView(CDocumentView* view) {
    // A view that was not added is simply not found, and the list stays as it is.
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

}  // namespace CX
