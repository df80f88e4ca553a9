/*
 * Builds the song a document starts with, from the default song, the clipboard or a template, and
 * saves a song as the template for MIDI files. OnNewDocument creates the song and lets InitNewSong
 * fill it; NewFromClipboard takes the same path, handing its clipboard over through a file-level
 * pointer. LoadTemplateSong swaps in a loaded song and passes it to FitTemplateSong, falling back
 * to the built-in template and then to the default song. Undo is switched off or its history
 * cleared along the way, so the set-up of a song does not become a step to undo.
 */
#include "app/document/CantrixDoc.h"

#include <QDir>
#include <QFileInfo>

#include "app/document/DocumentView.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CustomFileDialog.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/shell/TemplateSong.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Clipboard.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "undo/UndoManager.h"

namespace CX {

namespace {

// The clipboard of a running "New from clipboard", which the new document copies.
KE::CClipboard* g_newFromClipboard = nullptr;

}  // namespace

bool CCantrixDoc::OnNewDocument() {
    m_path.clear();
    m_modified = false;
    SetSong(std::make_unique<KE::CSong>(&SongBeforeChangeCallback, &SongAfterEditCallback, this, 1));
    // SetUndoEnabled returns the earlier setting, which is put back once the song is complete.
    const int undo = m_song->SetUndoEnabled(0);
    if (!InitNewSong()) return false;
    // The pointer is set only while NewFromClipboard is calling, so an ordinary new document skips
    // this. The copy runs as a transaction with undo switched on; NewFromClipboard clears the
    // resulting history afterwards.
    if (g_newFromClipboard) {
        m_song->SetUndoEnabled(1);
        m_song->BeginTransaction("Copy New Song From Clipboard", 0);
        g_newFromClipboard->CopyToSong(m_song.get());
        m_song->EndTransaction(0, false);
        m_song->SetUndoEnabled(0);
    }
    // Replaces the title that InitNewSong took from the file name.
    m_song->SetTitle(nullptr, "Title");
    m_needsDefaults = true;
    m_song->SetUndoEnabled(undo);
    // Comes last, so that the building steps above do not leave the new song marked as modified.
    m_song->ClearModified();
    return true;
}

bool CCantrixDoc::InitNewSong() {
    ApplyDefaults(true, false);
    // An existing document title is kept. It becomes the song's file name, and the song's title is
    // then read back from that file name, so this order matters.
    if (m_title.isEmpty()) SetTitle(QStringLiteral("Untitled"));
    m_song->SetFileName(m_title.toStdString(), 1);
    m_song->SetTitle(m_song->GetActiveUndoManager(), m_song->GetFileName(1));
    m_song->GetUndoManager()->ClearAll();
    // Whatever tracks the song already has are dropped first, which leaves the conductor and the
    // one track added next.
    m_song->GetTrackList()->RemoveNonConductorTracks(nullptr, true);
    KE::CTrack* track = m_song->GetTrackList()->AddTrack(nullptr, KE::Placement::After, nullptr);
    NameNewTrack(*track);
    track->SetStaffLineCount(nullptr, 5);
    const int undo = m_song->SetUndoEnabled(0);
    const KE::CMeterDef meter(4, 4);
    m_song->GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), kNewSongMeasures,
                                        KE::FinalBarline::MovesToEnd);
    // The conductor has just received its 16 measures; the track is brought to the same length.
    track->EnsureMeasureCount(nullptr, kNewSongMeasures);
    m_song->EnsurePartsShowAllTracks(nullptr);
    ApplyDefaults(false, true);
    m_song->SetUndoEnabled(undo);
    return true;
}

bool CCantrixDoc::LoadTemplateSong(const QString& path, int measures, const KE::CMeterDef& meter,
                                   const KE::CMeterDef& beatGrouping, const KE::CKeySigDef& key, const QString& title,
                                   bool /*quiet*/) {
    // Layout has to stop before DeleteSong, since the views still work on the song that is about
    // to go.
    for (CDocumentView* view : Views()) view->StopLayout();
    DeleteSong();
    const KE::CSongLoadOptions options = LoadOptions();
    std::unique_ptr<KE::CSong> song;
    // Starts out as a failure, so an exception or missing built-in data ends in the fallback below
    // without a case of its own.
    KE::CEngineResult result = KE::CEngineResult::Failure(KE::kFileOpenError, "");
    try {
        if (!path.isEmpty()) {
            result = KE::CSong::LoadFromFile(path.toStdString(), options, song);
        } else {
            const QByteArray bytes = BuiltInSong(QString::fromLatin1(kBuiltInTemplateName));
            if (!bytes.isEmpty())
                result = KE::CSong::LoadFromMemory(bytes.constData(), size_t(bytes.size()), options, song);
        }
    } catch (...) {
        song.reset();
    }
    if (!result || !song) {
        // Quiet or not, the document never stays without a song.
        if (!path.isEmpty()) {
            // The empty path selects the built-in template, and a failure there takes the branch
            // below instead of calling again, so the recursion is one level deep. The result is
            // false even when the fallback loads, which tells the caller that the requested file
            // was not used.
            LoadTemplateSong({}, measures, meter, beatGrouping, key, title, true);
            return false;
        }
        // The program ships no template song: the default song stands in.
        SetSong(std::make_unique<KE::CSong>(&SongBeforeChangeCallback, &SongAfterEditCallback, this, 1));
        const int undo = m_song->SetUndoEnabled(0);
        CCantrixDoc::InitNewSong();
        m_song->SetUndoEnabled(undo);
        // The views get the new song before it is fitted, as they do after a successful load.
        for (CDocumentView* view : Views()) view->OnSongReplaced(m_song.get());
        FitTemplateSong(measures, meter, beatGrouping, key, title);
        return false;
    }
    SetSong(std::move(song));
    for (CDocumentView* view : Views()) view->OnSongReplaced(m_song.get());
    return FitTemplateSong(measures, meter, beatGrouping, key, title);
}

bool CCantrixDoc::FitTemplateSong(int measures, const KE::CMeterDef& meter, const KE::CMeterDef& beatGrouping,
                                  const KE::CKeySigDef& key, const QString& title) {
    // At least one measure is required, because the last measure index used below is measures - 1.
    if (!m_song || measures < 1) return false;
    const int undoWas = m_song->SetUndoEnabled(1);
    m_song->GetUndoManager()->ClearAll();
    m_song->BeginTransaction("Initialize song loaded from template", 0);
    KE::CUndoManager* undo = m_song->GetActiveUndoManager();
    KE::CTrackList* tracks = m_song->GetTrackList();
    std::vector<KE::CTrack*> all;
    tracks->CollectTracks(all, false);
    if (KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig())
        for (KE::CTrack* track : all) track->ResolveOutputDevice(*config, false);
    KE::CConductor* conductor = m_song->GetConductor();
    if (conductor->GetMeasureCount() > 0)
        conductor->SetMeterOfMeasures(0, conductor->GetMeasureCount() - 1, meter, beatGrouping, true);
    // The fit is no step to undo: each transaction starts a fresh history.
    bool reopened = false;
    // Ends the running transaction, drops its history and begins another. The undo pointer is
    // captured by reference and fetched again here, so the calls that follow use the manager that
    // belongs to the new transaction.
    auto reopen = [&] {
        m_song->EndTransaction(0, false);
        m_song->GetUndoManager()->ClearAll();
        m_song->BeginTransaction("Initialize song loaded from template (2)", 0);
        undo = m_song->GetActiveUndoManager();
        reopened = true;
    };
    // A length that the new meter does not divide leaves a shorter last measure.
    if (conductor->GetMeasureCount() > 0 && !(conductor->GetLastMeter() == meter)) {
        // For example, two measures of 4/4 hold 8 quarter notes; in 3/4 they give two full
        // measures and a last one of 2 quarters, which is removed here.
        conductor->DeleteMeasures(undo, conductor->GetMeasureCount() - 1, 1, true, false, false);
        reopen();
        m_song->RemoveTrailingEmptyMeasures(undo, measures);
    }
    // Counted only now, because the new meter and the removal above can both change the number of
    // measures.
    const int have = conductor->GetMeasureCount();
    if (have < measures) {
        conductor->AddMeasures(undo, meter, beatGrouping, measures, KE::FinalBarline::MovesToEnd);
    } else if (have > measures) {
        // Skipped if the short last measure already caused a restart. With 20 measures present and
        // 16 wanted, 4 are deleted from index 16, the first one past the wanted length.
        if (!reopened) reopen();
        conductor->DeleteMeasures(undo, measures, have - measures, true, false, false);
    }
    for (KE::CTrack* track : all) track->EnsureMeasureCount(undo, measures);
    m_song->SetTitle(undo, title.toStdString());
    m_song->SetViewRangeStart(undo, 0);
    // The view range uses zero-based indexes with the end included, so 16 measures run from 0 to
    // 15.
    m_song->SetViewRangeEnd(undo, measures - 1);
    m_song->RemoveTrailingEmptyMeasures(undo, measures);
    m_song->SetKeySignatureForAllTracks(0, measures - 1, key, true, false);
    if (CQVApp* app = GetQVApp())
        if (CAppSettings* settings = app->GetSettings()) {
            // A template made where the other unit is used gets its page measured in ours.
            const int units = settings->GetMeasurementUnits();
            if (KE::CStaffArrangement* part = m_song->GetCurrentStaffArrangement();
                part && part->GetPageOptions().MarginUnits != units)
                m_song->SetMeasurementUnits(undo, units, nullptr);
            if (KE::CNoteDurationAdjustmentTable* durations = m_song->GetNoteDurationTable()) {
                KE::CNoteDurationAdjustmentTable fromSettings;
                settings->GetDurationAdjustments(fromSettings);
                durations->CopyTable(fromSettings);
            }
        }
    // The transaction has to be closed before its history is cleared, and only then does the
    // caller's undo setting return.
    m_song->EndTransaction(0, false);
    // The fitted template is where the song starts, not a step to undo.
    m_song->GetUndoManager()->ClearAll();
    m_song->SetUndoEnabled(undoWas);
    m_needsDefaults = true;
    return true;
}

// Without a default output device the track keeps its device name and is named from the General
// MIDI table. If no name is found at all, its names stay as they are; a missing short name is
// replaced by the full one.
void CCantrixDoc::NameNewTrack(KE::CTrack& track) {
    KE::CMidiDevice* device = nullptr;
    if (KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig())
        device = config->GetDefaultOutputDevice();
    if (device) track.SetOutputDeviceName(nullptr, device->GetName());
    std::string name, shortName;
    // The device's own name for the sound, else the General MIDI one.
    if (KE::CMidiProgram* program = device ? device->FindProgram(track.GetBank(), track.GetProgram()) : nullptr)
        name = shortName = program->GetName();
    else
        KE::GetGMProgramNames(track.GetProgram(), name, shortName);
    if (name.empty()) return;
    track.SetName(nullptr, name.c_str(), false);
    track.SetShortName(nullptr, shortName.empty() ? name : shortName);
}

// The clipboard is only borrowed: it is copied inside OnNewDocument and read again afterwards for
// its measure count.
std::unique_ptr<CCantrixDoc> CCantrixDoc::NewFromClipboard(KE::CClipboard* clipboard) {
    if (IsSequencerRunning()) return nullptr;
    if (!clipboard || clipboard->HasNoTracks() || clipboard->GetConductor()->GetMeasureCount() < 1) {
        CPromptService::Current().Ask(
            QStringLiteral("The clipboard is empty. Therefore, a new file cannot be created from the clipboard."),
            EPromptButtons::Ok, EPromptIcon::Information);
        return nullptr;
    }
    auto document = std::make_unique<CCantrixDoc>();
    document->SetBuildSong(true);
    g_newFromClipboard = clipboard;
    bool made = false;
    // The exception is caught so that the shared pointer is reset on every way out; left set, it
    // would make the next ordinary new document copy this clipboard too.
    try {
        made = document->OnNewDocument();
    } catch (...) {
        made = false;
    }
    g_newFromClipboard = nullptr;
    if (!made) return nullptr;
    KE::CSong* song = document->GetSong();
    const int undo = song->SetUndoEnabled(1);
    song->BeginTransaction("Copy New Song From Clipboard", 0);
    song->SetViewRangeStart(song->GetUndoManager(), 0);
    // A clipboard of 8 measures is shown from index 0 to 7.
    song->SetViewRangeEnd(song->GetUndoManager(), clipboard->GetConductor()->GetMeasureCount() - 1);
    song->EndTransaction(0, false);
    song->SetUndoEnabled(undo);
    // The copy is where the song starts, not a step to undo.
    song->GetUndoManager()->ClearAll();
    return document;
}

bool CCantrixDoc::OnSaveAsTemplate() {
    if (!m_song) return false;
    if (CPromptService::Current().Ask(
            QStringLiteral("The score you are now saving will be used as the template for scores newly transcribed "
                           "from MIDI files?\n\nAre you sure you wish to use this score for that purpose?"),
            EPromptButtons::YesNo, EPromptIcon::Question) != EPromptAnswer::Yes)
        return false;
    QString folder;
    if (CQVApp* app = GetQVApp())
        if (CAppSettings* settings = app->GetSettings()) folder = settings->GetTemplatesFolder();
    // The folder is created before the file dialog opens, so it exists even if the user then
    // cancels. Without a templates folder only the bare file name is proposed.
    if (!folder.isEmpty()) QDir().mkpath(folder);
    const QString proposed = folder.isEmpty() ? QString::fromLatin1(CTemplateSong::kMidiFileDefault)
                                              : QDir(folder).filePath(CTemplateSong::kMidiFileDefault);
    const QString chosen = AskSaveName(proposed, kDialogSaveTemplate);
    if (chosen.isEmpty()) return false;
    // A name already in use needs a second consent before anything is written.
    if (QFileInfo::exists(chosen) && !AllowReplace(chosen)) return false;
    return OnSaveDocument(chosen);
}

bool CCantrixDoc::OnCommand(int id) {
    if (id == kCommandSaveAsTemplate) {
        // The result is ignored: true means the command was handled here, even when the user
        // cancelled or the save failed.
        OnSaveAsTemplate();
        return true;
    }
    return CQVDoc::OnCommand(id);
}

}  // namespace CX
