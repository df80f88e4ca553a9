// The program's defaults in new, transcribed and template songs; what the
// document refuses while the sequencer runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/document/CantrixDoc.h"
#include "app/document/DocumentTemplates.h"
#include "app/document/MidiDoc.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/StandInMainFrame.h"
#include "platform/core/SettingsStore.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/Clipboard.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/transcribe/TranscriptionOptions.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

// Runs a whole application over loopback MIDI ports, with its socket in a temporary folder. The
// settings live in a profile that is shared between tests, so a test that changes one must see
// that it is restored, either in TearDown or in its own body.
class SongDefaultsTest : public ::testing::Test {
protected:
    // The document templates are registered before the application exists, and the port system and
    // the socket are set before InitInstance, which starts the application with them.
    void SetUp() override {
        CDocumentTemplates::Register();
        app = std::make_unique<CCantrixApp>();
        app->SetPortSystem(&ports);
        app->SetInstanceSocket(folder.filePath("cantrix.socket"));
        ASSERT_TRUE(app->InitInstance({}));
        settings = app->GetSettings();
        ASSERT_NE(settings, nullptr);
        // The lyrics font is remembered as found, because ChangeSettings overwrites it and
        // TearDown has to write this one back.
        lyricsFont = settings->GetDefaultFont(KE::kFontSlotLyrics);
    }
    // The settings are reached through the application, so they are restored before ExitInstance
    // and before the application is destroyed.
    void TearDown() override {
        // The query set by the sequencer test refers to a local variable of that test, which is
        // gone by now, so it is dropped before anything else can call it.
        CQVDoc::SetSequencerRunningQuery(nullptr);
        // The profile outlives the test: put every changed value back.
        for (ESetting id : {ESetting::StretchPercentage, ESetting::MinVertSpacingBetweenStaves,
                            ESetting::MaxVertSpacingBetweenStaves, ESetting::CollapseMultipleMeasureRests})
            settings->Set(id, CAppSettings::Def(id).def);
        settings->SetPickupOptions(SPickupOptions{});
        settings->SetDurationAdjustments(KE::CNoteDurationAdjustmentTable{});
        settings->Profile().WriteProfileString("Practice", "DefaultPageTurnAnticipation", nullptr);
        settings->SetDefaultFont(KE::kFontSlotLyrics, lyricsFont, true);
        app->ExitInstance();
        app.reset();
        CStandInMainFrame::SetDocumentTemplate(nullptr);
    }

    // Settings unlike both the settings' and the engine's own defaults.
    void ChangeSettings() {
        // The numbers all differ from one another, so a value that lands in the wrong field shows
        // up in the comparison.
        settings->SetPageTurnAnticipation(240);
        SPickupOptions pickup;
        pickup.additionalBeats = 3;
        pickup.practiceMeasureCount = 4;
        settings->SetPickupOptions(pickup);
        settings->Set(ESetting::StretchPercentage, 130);
        settings->Set(ESetting::MinVertSpacingBetweenStaves, 80);
        settings->Set(ESetting::MaxVertSpacingBetweenStaves, 144);
        settings->Set(ESetting::CollapseMultipleMeasureRests, 1);
        KE::CNoteDurationAdjustmentTable durations;
        // 480 is the duration that DefaultsOf asks for when it reads the offset back, so the two
        // have to stay the same.
        durations.SetOffset(480, -37);
        settings->SetDurationAdjustments(durations);
        KE::CFontDescription lyrics;
        lyrics.SetFaceName("DejaVu Sans");
        lyrics.SetSize(140);
        lyrics.SetWeight(400);
        settings->SetDefaultFont(KE::kFontSlotLyrics, lyrics, true);
    }

    // QFile::copy does not overwrite, so each name passed as the target must be new within a test.
    // The path is returned whatever the copy did, and a failed copy shows when the file is opened.
    QString Copy(const char* name, const QString& as) {
        const QString path = folder.filePath(as);
        QFile::copy(QStringLiteral(KE_TEST_DATA_DIR "/") + name, path);
        return path;
    }

    // The folder and the ports are declared before the application, so they are destroyed after
    // it, also when a test ends early.
    QTemporaryDir folder;
    KE::CLoopbackMidiPortSystem ports;
    std::unique_ptr<CCantrixApp> app;
    // Borrowed from the application and null until SetUp has run.
    CAppSettings* settings = nullptr;
    KE::CFontDescription lyricsFont;
};

// The song values that the settings are meant to reach, taken as one snapshot. DefaultsOf fills it
// by position, so the order of the fields must match its list. Two swapped integers would still
// compile.
struct SDefaultsSeen {
    int pageTurn, additionalPickup, practicePickup, stretch, staffGap, systemGap, collapse, quarterOffset;
    std::string lyricsFace;
};

// Reads the values back from the song itself, not from the settings, so the comparison shows what
// really arrived. The three layout values come from the current staff arrangement and are -1
// without one, which no row expects.
SDefaultsSeen DefaultsOf(KE::CSong& song) {
    KE::CStaffArrangement* part = song.GetCurrentStaffArrangement();
    return {song.GetPageTurnAnticipation(),
            int(song.GetPickupOptions()->m_additionalPickupBeats),
            int(song.GetPickupOptions()->m_practicePickupMeasures),
            part ? part->GetHorizontalSpacing() : -1,
            part ? part->GetStaffGap() : -1,
            part ? part->GetSystemGap() : -1,
            song.GetCollapseMultiMeasureRests(),
            song.GetNoteDurationTable()->GetOffset(480),
            song.GetFontManager()->GetPurposeFontDescription(part, KE::kFontSlotLyrics).m_face};
}

TEST_F(SongDefaultsTest, NewTranscribedAndTemplateSongsTakeTheSettings) {
    // The settings have to change before a document is made, since a new song takes its defaults
    // at that moment.
    ChangeSettings();
    CScriptedPrompt prompt;

    CCantrixDoc made;
    ASSERT_TRUE(made.OnNewDocument());
    const SDefaultsSeen fresh = DefaultsOf(*made.GetSong());
    EXPECT_EQ(fresh.pageTurn, 240);
    EXPECT_EQ(fresh.additionalPickup, 3);
    EXPECT_EQ(fresh.practicePickup, 4);
    EXPECT_EQ(fresh.stretch, 130);
    EXPECT_EQ(fresh.staffGap, 80);
    EXPECT_EQ(fresh.systemGap, 144);
    EXPECT_EQ(fresh.quarterOffset, -37);
    EXPECT_EQ(fresh.lyricsFace, "DejaVu Sans");
    // The rest switch is for transcribed songs only.
    EXPECT_EQ(fresh.collapse, 0);
    // Filling in the defaults must not leave a step that the user could undo.
    EXPECT_EQ(made.GetSong()->GetUndoManager()->GetCount(), 0);

    std::unique_ptr<CQVDoc> midi = CDocumentTemplates::OpenDocument(Copy("format1_meters.mid", "tune.mid"));
    ASSERT_NE(midi, nullptr);
    const SDefaultsSeen read = DefaultsOf(*midi->GetSong());
    // The collapse switch was 0 in the new song and is 1 here with the same settings, which
    // separates the two ways of making a song.
    EXPECT_EQ(read.pageTurn, 240);
    EXPECT_EQ(read.additionalPickup, 3);
    EXPECT_EQ(read.quarterOffset, -37);
    EXPECT_EQ(read.collapse, 1);
    // The title comes from the file name without its extension, so tune.mid gives "tune".
    EXPECT_EQ(midi->GetSong()->GetTitleText(), "tune");
    EXPECT_FALSE(midi->IsModified());

    // A song saved before the settings changed: only under the MIDI
    // template's name does it open with them.
    for (ESetting id :
         {ESetting::StretchPercentage, ESetting::MinVertSpacingBetweenStaves, ESetting::MaxVertSpacingBetweenStaves})
        settings->Set(id, CAppSettings::Def(id).def);
    // The page turn value and the three layout settings are the ones the rows below compare, so
    // the plain song is saved with 0, a stretch of 100 and a system gap of 96.
    settings->SetPageTurnAnticipation(0);
    CCantrixDoc plain;
    ASSERT_TRUE(plain.OnNewDocument());
    const QString saved = folder.filePath("plain.ond");
    ASSERT_TRUE(plain.OnSaveDocument(saved));
    // Both files hold the same bytes, so the name alone can account for different results on
    // opening.
    ASSERT_TRUE(QFile::copy(saved, folder.filePath(CQVDoc::kMidiTemplateFileName)));
    ChangeSettings();
    // The first row expects the values the song was saved with. The second expects those of
    // ChangeSettings, and even then the document must open unmodified.
    struct {
        QString path;
        int pageTurn, stretch, systemGap;
        bool modified;
    } const rows[] = {{saved, 0, 100, 96, false},
                      {folder.filePath(CQVDoc::kMidiTemplateFileName), 240, 130, 144, false}};
    for (const auto& row : rows) {
        std::unique_ptr<CQVDoc> opened = CDocumentTemplates::OpenDocument(row.path);
        ASSERT_NE(opened, nullptr) << row.path.toStdString();
        const SDefaultsSeen seen = DefaultsOf(*opened->GetSong());
        EXPECT_EQ(seen.pageTurn, row.pageTurn) << row.path.toStdString();
        EXPECT_EQ(seen.stretch, row.stretch) << row.path.toStdString();
        EXPECT_EQ(seen.systemGap, row.systemGap) << row.path.toStdString();
        EXPECT_EQ(opened->IsModified(), row.modified);
        // Nothing of it can be undone.
        EXPECT_EQ(opened->GetSong()->GetUndoManager()->GetCount(), 0);
    }
    EXPECT_TRUE(prompt.Prompts().empty());
}

TEST_F(SongDefaultsTest, MidiFilesAreTranscribedAsTheSettingsSay) {
    // The settings' defaults, where the engine's own differ: rests are never
    // removed, voices split, the notes locked to the file.
    KE::CTranscriptionOptions options;
    // The call takes no settings, so it looks up the current ones itself. That is why the
    // application of the fixture has to be running.
    CMidiDoc::FillTranscriptionOptions(options);
    EXPECT_EQ(options.smallestKeptRest, KE::kNeverRemoveRests);
    EXPECT_EQ(options.splitVoices, 1);
    EXPECT_EQ(options.removeOverlaps, 1);
    EXPECT_EQ(options.lockMode, KE::kNotesLocked);

    // TearDown does not restore these five settings, so the test does. Every setting changed below
    // must also stand in this list, or its value would remain in the profile for later tests.
    const ESetting changed[] = {ESetting::TranscribeSplitVoices, ESetting::RemoveOverlappingNotes,
                                ESetting::MinRestNotRemoved, ESetting::TranscribeGraceNotes,
                                ESetting::LockMidiFileNotes};
    settings->Set(ESetting::TranscribeSplitVoices, 0);
    settings->Set(ESetting::RemoveOverlappingNotes, 0);
    settings->Set(ESetting::MinRestNotRemoved, 120);
    settings->Set(ESetting::TranscribeGraceNotes, 0);
    settings->Set(ESetting::LockMidiFileNotes, 0);
    KE::CTranscriptionOptions set;
    CMidiDoc::FillTranscriptionOptions(set);
    // The results are already held in set, so the settings can go back before the checks.
    for (ESetting id : changed) settings->Set(id, CAppSettings::Def(id).def);
    EXPECT_EQ(set.splitVoices, 0);
    EXPECT_EQ(set.removeOverlaps, 0);
    EXPECT_EQ(set.smallestKeptRest, 120);
    EXPECT_EQ(set.graceNotes, 0);
    EXPECT_EQ(set.lockMode, KE::kNotesUnlocked);
}

TEST_F(SongDefaultsTest, OnlyKaraokeFilesAreTakenForKaraoke) {
    CScriptedPrompt prompt;
    // A karaoke file, also under a MIDI file's name (it says what it is
    // inside); a MIDI file with lyrics; a file without any.
    const QString minuet = folder.filePath("Minuet.mid");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KE_TEST_DATA_DIR "/../../res/songs/Minuet.mid"), minuet));
    // The first two rows are copies of one file and differ just in their extension, while the last
    // two are ordinary MIDI files with and without lyrics. The answer therefore has to come from
    // the contents.
    struct {
        QString path;
        bool karaoke;
    } const rows[] = {{Copy("karaoke.kar", "song.kar"), true},
                      {Copy("karaoke.kar", "marked.mid"), true},
                      {minuet, false},
                      {Copy("format1_meters.mid", "tune.mid"), false}};
    for (const auto& row : rows) {
        std::unique_ptr<CQVDoc> opened = CDocumentTemplates::OpenDocument(row.path);
        ASSERT_NE(opened, nullptr) << row.path.toStdString();
        EXPECT_EQ(opened->IsKaraoke(), row.karaoke) << row.path.toStdString();
    }
}

TEST_F(SongDefaultsTest, ATemplateSongIsFittedToTheMeasuresMeterAndKeyAskedFor) {
    CScriptedPrompt prompt;
    CCantrixDoc made;
    ASSERT_TRUE(made.OnNewDocument());
    // The template was made where the other measurement unit is used.
    const int units = settings->GetMeasurementUnits();
    // A copy, not a reference: the next line changes the units in the same song, and the margin
    // from before is needed for the comparison at the end.
    const KE::CPageOptions ours = made.GetSong()->GetCurrentStaffArrangement()->GetPageOptions();
    // The unit is 0 or 1, so 1 - units picks the other one: 0 becomes 1 and 1 becomes 0.
    made.GetSong()->SetMeasurementUnits(nullptr, 1 - units, nullptr);
    const QString path = folder.filePath("four-four.ond");
    ASSERT_TRUE(made.OnSaveDocument(path));
    const KE::CMeterDef waltz(3, 4);
    const KE::CKeySigDef twoSharps(2, KE::kKeySharps);
    // In beats, the template's 16 bars of 4/4 hold 64, which is 21 bars of 3/4 and 1 beat over.
    // Asking for 22 thus needs one bar added after the odd beat is dropped, while 8 needs bars cut
    // and 24 needs more added.
    struct {
        QString path;
        int measures;
        bool loaded;
    } const rows[] = {{path, 24, true},  // more measures than the template's 16
                      {path, 8, true},   // fewer
                      // 16 bars of 4/4 make 21 of 3/4 and a beat left over, which goes.
                      {path, 22, true},
                      // Unreadable: the built-in template stands in, and the caller hears of it.
                      {folder.filePath("missing.ond"), 12, false},
                      {QString(), 5, false}};
    for (const auto& row : rows) {
        CCantrixDoc document;
        ASSERT_TRUE(document.OnNewDocument());
        // Quiet asks for no message; it never leaves the document without a song.
        EXPECT_EQ(document.LoadTemplateSong(row.path, row.measures, waltz, waltz.GetDefaultBeatGrouping(), twoSharps,
                                            "Waltz", row.measures == 12),
                  row.loaded)
            << row.path.toStdString();
        KE::CSong* song = document.GetSong();
        ASSERT_NE(song, nullptr) << row.path.toStdString();
        KE::CConductor* conductor = song->GetConductor();
        ASSERT_EQ(conductor->GetMeasureCount(), row.measures) << row.path.toStdString();
        for (int m = 0; m < row.measures; ++m) EXPECT_TRUE(conductor->GetMeter(m) == waltz) << m;
        EXPECT_EQ(song->GetTitleText(), "Waltz");
        const KE::CPageOptions& page = song->GetCurrentStaffArrangement()->GetPageOptions();
        EXPECT_EQ(page.MarginUnits, units) << row.path.toStdString();
        // Within 0.05 mm or 0.005 in: a margin converted between units rounds.
        EXPECT_NEAR(page.LeftMargin, ours.LeftMargin, 5) << row.path.toStdString();
        std::vector<KE::CTrack*> tracks;
        song->GetTrackList()->CollectTracks(tracks, false);
        ASSERT_EQ(tracks.size(), 1u);
        KE::CTrack* track = tracks[0];
        EXPECT_EQ(track->GetMeasureCount(), row.measures);
        // The last measure counts as well as the first, because it may be one that was added. With
        // 24 measures asked for, index 23 lies beyond the template's 16, and it must have the new
        // key too.
        for (int m : {0, row.measures - 1})
            EXPECT_TRUE(track->GetMeasure(m, nullptr, KE::CreateMissing::No)->GetWrittenKey() == twoSharps) << m;
        EXPECT_EQ(song->GetUndoManager()->GetCount(), 0);
    }
    EXPECT_TRUE(prompt.Prompts().empty());
}

TEST_F(SongDefaultsTest, ANewSongHasOneNamedFiveLineTrackOnTheDefaultDevice) {
    CCantrixDoc made;
    // The title is set before the song is made and ends up as its file name without the extension.
    made.SetTitle(QStringLiteral("Sketch.ond"));
    ASSERT_TRUE(made.OnNewDocument());
    KE::CSong* song = made.GetSong();
    EXPECT_EQ(song->GetFileName(1), "Sketch");
    std::vector<KE::CTrack*> tracks;
    song->GetTrackList()->CollectTracks(tracks, false);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]->GetName(), "Acoustic Grand Piano");
    EXPECT_FALSE(tracks[0]->GetShortName().empty());
    EXPECT_EQ(tracks[0]->GetStaffLineCount(), 5);
    // A machine may have no device configuration or no default output, and then there is no name
    // to compare.
    if (KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig()) {
        if (KE::CMidiDevice* device = config->GetDefaultOutputDevice()) {
            EXPECT_EQ(tracks[0]->GetOutputDeviceName(), device->GetName());
        }
    }
    // GetVolume answers through both pointers. What matters here is that the track has a volume
    // set, not whether it is constant.
    int set = 0, constant = 0;
    tracks[0]->GetVolume(&set, &constant);
    EXPECT_TRUE(set);
    EXPECT_EQ(song->GetUndoManager()->GetCount(), 0);
}

TEST_F(SongDefaultsTest, NothingMovesTheHistoryOrMakesASongWhileTheSequencerRuns) {
    KE::CClipboard* clipboard = app->GetClipboard();
    const KE::CMeterDef meter(3, 4);
    // Three measures are put on the clipboard, which gives the new song a view range from 0 to 2,
    // as the end of the range is inclusive.
    clipboard->GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), 3,
                                           KE::FinalBarline::MovesToEnd);
    KE::CTrack* copied = clipboard->GetTrackList()->AddTrack(nullptr, KE::Placement::After, nullptr);
    copied->EnsureMeasureCount(nullptr, 3);
    copied->CreateNoteOnOffEvents(nullptr, 0, 60, 100, 480, 64);

    std::unique_ptr<CCantrixDoc> document = CCantrixDoc::NewFromClipboard(clipboard);
    ASSERT_NE(document, nullptr);
    KE::CSong* song = document->GetSong();
    // The new song shows just the clipboard's measures.
    EXPECT_EQ(song->GetViewRangeStart(), 0);
    EXPECT_EQ(song->GetViewRangeEnd(), 2);
    EXPECT_EQ(song->GetUndoManager()->GetCount(), 0);
    // Two separate transactions make two undo entries, the 2 that must still be counted after the
    // refused commands.
    for (const char* title : {"One", "Two"}) {
        song->BeginTransaction("Title", 1);
        song->SetTitle(song->GetUndoManager(), title);
        song->EndTransaction(0, true);
    }

    // The query captures this by reference, so setting it to false later takes effect without
    // registering the query again.
    bool running = true;
    CQVDoc::SetSequencerRunningQuery([&] { return running; });
    CScriptedPrompt prompt;
    EXPECT_EQ(CCantrixDoc::NewFromClipboard(clipboard), nullptr);
    // True says that the command was handled, not that it did anything. The second entry of the
    // undo list would go back two steps, but the title has to stay "Two".
    EXPECT_TRUE(document->OnCommand(CShellDocument::kFirstUndoEntry + 1));
    EXPECT_EQ(song->GetTitleText(), "Two");
    EXPECT_FALSE(document->CanClearUndoHistory());
    EXPECT_TRUE(document->OnCommand(CQVDoc::kCommandClearUndoHistory));
    EXPECT_EQ(song->GetUndoManager()->GetCount(), 2);
    EXPECT_TRUE(prompt.Prompts().empty());

    running = false;
    // The first entry undoes a single step, so "Two" goes back to "One" and one step remains. That
    // is why the history can still be cleared.
    EXPECT_TRUE(document->OnCommand(CShellDocument::kFirstUndoEntry));
    EXPECT_EQ(song->GetTitleText(), "One");
    EXPECT_TRUE(document->CanClearUndoHistory());
}

}  // namespace
}  // namespace CX
