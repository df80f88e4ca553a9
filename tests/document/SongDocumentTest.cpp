// Song and MIDI documents in a running application: opening, the refusals
// of bad files, saving through the whole-or-nothing write, and MIDI export.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "app/document/DocumentTemplates.h"
#include "app/document/DocumentView.h"
#include "app/document/MidiDoc.h"
#include "app/document/UpdateHintDoEngraving.h"
#include "app/shell/AppSettings.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/CustomFileDialog.h"
#include "app/shell/StandInMainFrame.h"
#include "app/shell/StandInSongView.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/SettingsStore.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/PageOptions.h"
#include "scrivel/midifile/ImportMidiFile.h"
#include "scrivel/song/Clipboard.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/EventCopyFilter.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

// A file that cannot be opened reads as empty, just like a file of zero length. Where the
// difference matters, the tests ask for the file's existence separately.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that. A failure ends this helper and not the test that
// called it. The file is flushed and closed when the QFile goes out of scope.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

#ifdef SONGTOOL_PATH
// Gives songtool's text form of a song file, or nothing if the tool takes longer than 60 seconds
// or exits with an error. Two failed dumps compare equal, so a caller must also check that one of
// them is not empty.
QByteArray Dump(const QString& path) {
    QProcess tool;
    tool.start(QStringLiteral(SONGTOOL_PATH), {"dump", path});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) return {};
    return tool.readAllStandardOutput();
}
#endif

QString TestData(const char* name) { return QStringLiteral(KE_TEST_DATA_DIR "/") + name; }

// Runs the application with its main frame over loopback ports. Files go into a temporary folder,
// so a test can compare what lies beside a song after opening, saving or exporting it.
class SongDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recent list is kept in the profile, which outlasts a test. It is reset before the
        // application starts, because tests compare the whole list and not just its newest entry.
        CSettingsStore().WriteProfileString("Recent File List", nullptr, nullptr);
        CDocumentTemplates::Register();
        app = std::make_unique<CCantrixApp>();
        app->SetPortSystem(&ports);
        app->SetInstanceSocket(folder.filePath("cantrix.socket"));
        ASSERT_TRUE(app->InitInstance({}));
        // The tests open files through this frame, so a main frame of another type ends the setup
        // here.
        frame = dynamic_cast<CStandInMainFrame*>(app->GetMainFrame());
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        // Save name providers set by the tests capture local variables by reference, so none may
        // remain once the test body has ended.
        CQVDoc::SetSaveNameProvider(nullptr);
        app->ExitInstance();
        app.reset();
        CStandInMainFrame::SetDocumentTemplate(nullptr);
    }

    // The song windows; the start page stays open beside them.
    QList<QMdiSubWindow*> Windows() const {
        // Qt lists the windows in the order of their creation by default, so index 0 is the song
        // that was opened first.
        QList<QMdiSubWindow*> songs = frame->Frame()->MdiArea()->subWindowList();
        songs.removeAll(frame->Frame()->StartPage());
        return songs;
    }
    // The index must be below the number of song windows. The result is null if the window is no
    // child frame or its document is of another type.
    CQVDoc* DocumentOf(int index) const {
        auto* child = dynamic_cast<CChildFrame*>(Windows().at(index));
        return child ? dynamic_cast<CQVDoc*>(child->View()->Document()) : nullptr;
    }
    // An existing target is not overwritten, so a name can be used once in a test.
    QString Copy(const char* data, const QString& name) {
        const QString path = folder.filePath(name);
        QFile::copy(TestData(data), path);
        return path;
    }

    QTemporaryDir folder;
    KE::CLoopbackMidiPortSystem ports;
    std::unique_ptr<CCantrixApp> app;
    CStandInMainFrame* frame = nullptr;
};

TEST_F(SongDocumentTest, AMidiFileOpensAsASongBesideItAndIsLeftAsItWas) {
    const QString midi = Copy("format0_lyrics.mid", "song.mid");
    // The bytes are read before opening, to prove at the end that reading a MIDI file does not
    // write to it.
    const QByteArray before = ReadAll(midi);
    CScriptedPrompt prompt;
    ASSERT_TRUE(frame->OpenDocumentFile(midi));
    EXPECT_TRUE(prompt.Prompts().empty());
    ASSERT_EQ(Windows().size(), 1);
    EXPECT_EQ(Windows()[0]->windowTitle(), "song");
    CQVDoc* document = DocumentOf(0);
    ASSERT_NE(document, nullptr);
    // The document already has the path of a song file beside the MIDI file, although nothing is
    // on disk yet. The recent list, in contrast, names the MIDI file that was really opened.
    EXPECT_EQ(document->GetPathName(), folder.filePath("song.ond"));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(app->GetRecentFiles(), QStringList{midi});
    EXPECT_EQ(ReadAll(midi), before);
    EXPECT_FALSE(QFile::exists(folder.filePath("song.ond")));
}

TEST_F(SongDocumentTest, BadFilesGiveOneMessageNoWindowAndLeaveOtherSongsAlone) {
    // An open song with unsaved edits.
    ASSERT_TRUE(frame->OpenDocumentFile(Copy("format1_meters.mid", "edited.mid")));
    CQVDoc* edited = DocumentOf(0);
    // The title is changed inside a transaction, so the song counts as modified. A failed opening
    // must leave both the title and this state as they are.
    edited->GetSong()->BeginTransaction("Title", 1);
    edited->GetSong()->SetTitle(edited->GetSong()->GetUndoManager(), "Changed");
    edited->GetSong()->EndTransaction(0, true);
    ASSERT_TRUE(edited->GetSong()->GetModified(0));

    WriteAll(folder.filePath("empty.mid"), {});
    WriteAll(folder.filePath("empty.ond"), {});
    WriteAll(folder.filePath("damaged.ond"), "this is no song file at all");
    // A folder name of 100 characters makes the full path too long for the message, which then
    // gives the bare file name.
    const QString deep = folder.filePath(QString(100, 'd'));
    QDir().mkpath(deep);
    WriteAll(deep + "/damaged.ond", "this is no song file at all");
    const QString truncated = Copy("bad_truncated.mid", "truncated.mid");
    struct Row {
        QString path;
        QString text;  // the message starts with it
    };
    const std::vector<Row> rows = {
        {folder.filePath("empty.mid"),
         "This file " + folder.filePath("empty.mid") + " cannot be opened because it has a zero file length."},
        {folder.filePath("empty.ond"),
         "This file " + folder.filePath("empty.ond") + " cannot be opened because it has a zero file length."},
        // A long text names the file only.
        {folder.filePath("damaged.ond"), "File " + folder.filePath("damaged.ond") + " could not be opened\n"},
        {deep + "/damaged.ond", "File damaged.ond could not be opened\n"},
        {truncated, ""},
    };
    // For each bad file there must be one message, no new window and no change to its bytes.
    for (const Row& row : rows) {
        const QByteArray bytes = ReadAll(row.path);
        // A new prompt for each row makes the count of one apply to that file alone.
        CScriptedPrompt prompt;
        EXPECT_FALSE(frame->OpenDocumentFile(row.path)) << row.path.toStdString();
        ASSERT_EQ(prompt.Prompts().size(), 1u) << row.path.toStdString();
        const QString shown = prompt.Prompts()[0].text;
        EXPECT_TRUE(shown.startsWith(row.text)) << shown.toStdString();
        // An empty file has a fixed message that is compared whole. For the others more than 10
        // characters must follow the expected start. The truncated file has an empty start, so for
        // it this length is the real check.
        if (QFileInfo(row.path).size() > 0) {
            // The engine's own words follow the program's.
            EXPECT_GT(shown.size(), row.text.size() + 10) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, row.text);
        }
        EXPECT_EQ(ReadAll(row.path), bytes);
        // The one window is that of the edited song.
        EXPECT_EQ(Windows().size(), 1);
    }
    EXPECT_EQ(edited->GetSong()->GetTitleText(), "Changed");
    EXPECT_TRUE(edited->GetSong()->GetModified(0));
    // Files that failed to open must not enter the recent list.
    EXPECT_EQ(app->GetRecentFiles(), QStringList{folder.filePath("edited.mid")});
}

TEST_F(SongDocumentTest, AWebPageNamedMidIsReportedByNameAndLeftWhereItWas) {
    // The two pages differ in the case of the tag alone, which decides between the two messages.
    for (const char* tag : {"<HTML>", "<html>"}) {
        QByteArray page = QByteArray(tag) + "<body>Sorry, no download.</body>";
        // Spaces fill the page up to exactly 10000 bytes, whatever the length of the text before
        // them.
        page += QByteArray(10000 - page.size(), ' ');
        const QString path = folder.filePath("page.mid");
        // The second round writes to the same path, and opening for writing empties the file
        // first.
        WriteAll(path, page);
        CScriptedPrompt prompt;
        EXPECT_FALSE(frame->OpenDocumentFile(path));
        ASSERT_EQ(prompt.Prompts().size(), 1u);
        const QString shown = prompt.Prompts()[0].text;
        if (QByteArray(tag) == "<HTML>") {
            EXPECT_TRUE(shown.contains("web page")) << shown.toStdString();
            EXPECT_TRUE(shown.contains(path)) << shown.toStdString();
        } else {
            // Only the exact tag marks a page: this one is an unreadable MIDI file.
            EXPECT_TRUE(shown.contains("(error 908)")) << shown.toStdString();
        }
        EXPECT_EQ(ReadAll(path), page);
        EXPECT_TRUE(Windows().isEmpty());
        // The page must not have been renamed or copied to a file with an HTML extension.
        EXPECT_TRUE(QDir(folder.path()).entryList({"*.html"}).isEmpty());
    }
}

TEST_F(SongDocumentTest, ASavedSongReopensTheSameAndTheMidiFileIsNeverOverwritten) {
    const QString midi = Copy("format1_meters.mid", "song.mid");
    const QByteArray midiBytes = ReadAll(midi);
    ASSERT_TRUE(frame->OpenDocumentFile(midi));
    CQVDoc* document = DocumentOf(0);
    CScriptedPrompt prompt;
    // The document came from song.mid but saves to song.ond. No such file exists yet, so there is
    // nothing to ask about.
    ASSERT_TRUE(document->OnFileSave());
    EXPECT_TRUE(prompt.Prompts().empty());
    EXPECT_EQ(app->GetMainFrame()->GetStatusText(), "Song file saved");
    EXPECT_EQ(ReadAll(midi), midiBytes);
    const QString song = folder.filePath("song.ond");
    ASSERT_TRUE(QFile::exists(song));

    // Opened without the frame, this document gets no window and belongs to the test.
    std::unique_ptr<CQVDoc> reopened = CDocumentTemplates::OpenDocument(song);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->Title(), "song");
    EXPECT_FALSE(reopened->IsModified());
    // The file keeps its own name: the copy goes to another folder.
    QTemporaryDir other;
    const QString again = QDir(other.path()).filePath("song.ond");
    ASSERT_TRUE(reopened->OnSaveDocument(again));
#ifdef SONGTOOL_PATH
    // The two files are compared by their dumps, that is, by their contents as songtool reads
    // them. The next check rules out that both dumps failed and came back empty.
    EXPECT_EQ(Dump(again), Dump(song));
    EXPECT_FALSE(Dump(song).isEmpty());
#else
    // The checks above have already run by now, so what is skipped is just the comparison of the
    // two files.
    GTEST_SKIP() << "songtool is not built";
#endif
}

TEST_F(SongDocumentTest, SavingTheSongOfAMidiFileAsksBeforeReplacingTheSongFileBesideIt) {
    const QString midi = Copy("format1_meters.mid", "x.mid");
    WriteAll(folder.filePath("x.ond"), "an older song file");
    ASSERT_TRUE(frame->OpenDocumentFile(midi));
    CQVDoc* document = DocumentOf(0);
    {
        CScriptedPrompt prompt;
        // The answer No must stop the save, so OnFileSave returns false and the older file keeps
        // its bytes.
        prompt.Queue(EPromptAnswer::No);
        EXPECT_FALSE(document->OnFileSave());
        ASSERT_EQ(prompt.Prompts().size(), 1u);
        EXPECT_TRUE(prompt.Prompts()[0].text.contains("already exists"));
        EXPECT_EQ(ReadAll(folder.filePath("x.ond")), "an older song file");
    }
    // No answer is queued this time, and the prompt's own reply lets the file be replaced.
    CScriptedPrompt prompt;
    EXPECT_TRUE(document->OnFileSave());
    EXPECT_NE(ReadAll(folder.filePath("x.ond")), "an older song file");
    // Saved once, it is the document's own file.
    EXPECT_TRUE(document->OnFileSave());
    // Two saves but one question: the first asked about the older file, while the second wrote to
    // a file that was by then the document's own.
    EXPECT_EQ(prompt.Prompts().size(), 1u);
}

TEST_F(SongDocumentTest, SaveOnAMidiOrKaraokePathIsSaveAs) {
    // The capital letters in x.MID show that the case of the extension does not matter. Both names
    // lead to the proposal x.ond.
    for (const char* name : {"x.MID", "x.kar"}) {
        CCantrixDoc document;
        ASSERT_TRUE(document.OnNewDocument());
        document.SetPathName(folder.filePath(name), false);
        QString proposed;
        // The provider takes the place of the save dialog. It notes the proposed path and returns
        // an empty name, which cancels, so OnFileSave is false and no file appears.
        CQVDoc::SetSaveNameProvider([&](const QString& path, int) {
            proposed = path;
            return QString();
        });
        EXPECT_FALSE(document.OnFileSave()) << name;
        EXPECT_EQ(proposed, folder.filePath("x.ond")) << name;
        EXPECT_FALSE(QFile::exists(folder.filePath(name)));
    }
}

TEST_F(SongDocumentTest, AFailedSaveKeepsTheOldFileThePathAndTheModifiedState) {
    const QString first = folder.filePath("old.ond");
    ASSERT_TRUE(frame->OpenDocumentFile(Copy("format1_meters.mid", "old.mid")));
    CQVDoc* document = DocumentOf(0);
    // This save must succeed, because it makes the old file that the failing save may not damage.
    ASSERT_TRUE(document->OnSaveDocument(first));
    const QByteArray old = ReadAll(first);
    // The flag is set again after the good save, so that the failing one has a modified state to
    // preserve.
    document->SetModifiedFlag(true);

    // Root writes into read-only folders: a file size limit stops its writes.
    const bool root = geteuid() == 0;
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    if (root) {
        // A write beyond the limit raises SIGXFSZ, which ends the process by default. It has to be
        // ignored for the write to fail with an error instead.
        CAtomicFile::IgnoreFileSizeSignal();
        rlimit small = limit;
        // Only the soft limit is lowered, to 64 bytes. The hard limit stays, so the old value can
        // be restored afterwards.
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
    } else {
        // Without write permission on the folder no file can be created or renamed in it. The
        // execute bit remains, so the files inside can still be reached.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
    }
    CScriptedPrompt prompt;
    // The result is stored and checked later. The limit or the permissions must be restored before
    // an assertion can end the test, since the limit applies to the whole process and the folder
    // has to be removable.
    const bool saved = document->OnSaveDocument(first);
    if (root)
        setrlimit(RLIMIT_FSIZE, &limit);
    else
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(saved);
    // Two messages are expected: first the reason for the failure, then the warning that names the
    // save.
    ASSERT_EQ(prompt.Prompts().size(), 2u);
    EXPECT_TRUE(prompt.Prompts()[0].text.contains("could not be saved")) << prompt.Prompts()[0].text.toStdString();
    EXPECT_TRUE(prompt.Prompts()[1].text.startsWith("WARNING: Could not save "));
    EXPECT_EQ(ReadAll(first), old);
    EXPECT_EQ(document->GetPathName(), first);
    EXPECT_TRUE(document->IsModified());
    // Hidden files are listed too, as a temporary file left behind could have a name that begins
    // with a dot.
    QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    // The running copy's own socket and lock are not the save's.
    left.removeIf([](const QString& name) { return name.startsWith(QLatin1String("cantrix.socket")); });
    EXPECT_EQ(left, QStringList({"old.mid", "old.ond"})) << "no temporary file left";
}

// Takes the place of a song window and records what the document tells its views, so a test can
// count updates and edits instead of looking at a drawing.
class CRecordingView : public CDocumentView {
public:
    void OnUpdate(int hint, const CUpdateHintDoEngraving* engraving) override {
        // An update without an engraving is stored with measure -1, which no real measure has.
        updates.push_back({hint, engraving ? engraving->Measure() : -1});
    }
    void OnSongEdited() override { ++edits; }
    std::vector<std::pair<int, int>> updates;
    int edits = 0;
};

TEST_F(SongDocumentTest, EditsAndUndoListStepsUpdateTheViewsOnce) {
    ASSERT_TRUE(frame->OpenDocumentFile(Copy("format1_meters.mid", "song.mid")));
    CQVDoc* document = DocumentOf(0);
    CRecordingView view;
    document->AddView(&view);
    KE::CSong* song = document->GetSong();
    for (const char* title : {"One", "Two"}) {
        song->BeginTransaction("Title", 1);
        song->SetTitle(song->GetUndoManager(), title);
        song->EndTransaction(0, true);
    }
    EXPECT_EQ(view.edits, 2);
    // Each of the two transactions gives one update, not one for every change inside it.
    ASSERT_EQ(view.updates.size(), 2u);
    // Cleared so that the comparison below sees the updates of the undo command alone.
    view.updates.clear();
    // The undo list's second entry: two steps back, one update.
    EXPECT_TRUE(document->OnCommand(CShellDocument::kFirstUndoEntry + 1));
    EXPECT_EQ(view.updates, (std::vector<std::pair<int, int>>{{CDocumentView::kAfterUndo, -1}}));
    // A transcribed song starts with its file's name as its title.
    EXPECT_EQ(song->GetTitleText(), "song");
    EXPECT_TRUE(document->IsModified());
    // The view is a local variable while the document lives on in its window, so it must be taken
    // off before it goes out of scope.
    document->RemoveView(&view);
}

// A song of tracks on automatic channels, every one shown.
std::unique_ptr<KE::CSong> AutoChannelSong(int tracks) {
    auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 0);
    const KE::CMeterDef meter(4, 4);
    song->GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), 2, KE::FinalBarline::MovesToEnd);
    for (int i = 0; i < tracks; ++i) {
        KE::CTrack* track = song->GetTrackList()->AddTrack(nullptr, KE::Placement::After, nullptr);
        track->SetName(nullptr, ("T" + std::to_string(i + 1)).c_str(), false);
        // The real channels count from 0 to 15, and 16 stands for the automatic one.
        track->SetMidiChannel(nullptr, 16);
        // Each track has a note of its own pitch, 60 for the first and 76 for the seventeenth.
        track->CreateNoteOnOffEvents(nullptr, 0, 60 + i, 100, 480, 64);
    }
    song->GetPartList()->EnsureAllTracks(nullptr, song->GetTrackList());
    // Building the song marks it as modified. The flag is cleared so that a test can tell whether
    // a later step sets it.
    song->ClearModified();
    return song;
}

TEST_F(SongDocumentTest, MidiExportWritesTheFileAndNeverChangesTheDocument) {
    CCantrixDoc document;
    // Seventeen tracks are one more than the 16 MIDI channels, which brings up the warning about
    // automatic channels on each export.
    document.SetSong(AutoChannelSong(17));
    document.SetPathName(folder.filePath("band.ond"), false);
    std::vector<std::uint8_t> before;
    // The saved form of the song is the reference. It also shows changes made during an export
    // that leave the modified flags alone.
    document.GetSong()->SaveToMemory(before);

    struct Row {
        bool quantize;
        bool writeOut;
    };
    // Both switches off, then each one on by itself. The test of the quantized export has them on
    // together. The switches go into the file name as 0 or 1, giving band00, band10 and band01, so
    // no export overwrites another.
    for (const Row& row : {Row{false, false}, Row{true, false}, Row{false, true}}) {
        const QString path = folder.filePath(QStringLiteral("band%1%2.mid").arg(row.quantize).arg(row.writeOut));
        CScriptedPrompt prompt;
        EXPECT_TRUE(document.ExportMidi(path, false, row.quantize, row.writeOut));
        ASSERT_EQ(prompt.Prompts().size(), 1u);
        EXPECT_TRUE(prompt.Prompts()[0].text.startsWith(
            "Warning: This MIDI file was saved with more than 16 tracks. One or more tracks assigned to Auto "
            "Channel were saved using channel 1."));
        EXPECT_TRUE(ReadAll(path).startsWith("MThd"));
        EXPECT_TRUE(app->GetRecentFiles().contains(path));
        std::vector<std::uint8_t> after;
        document.GetSong()->SaveToMemory(after);
        EXPECT_EQ(after, before);
        EXPECT_EQ(document.GetPathName(), folder.filePath("band.ond"));
        EXPECT_FALSE(document.IsModified());
        EXPECT_FALSE(document.GetSong()->GetModified(0));
    }

    // A failed export says so and stays out of the recent list.
    const QString nowhere = folder.filePath("missing/band.mid");
    // The folder in this path does not exist, so the file cannot be created.
    CScriptedPrompt prompt;
    EXPECT_FALSE(document.ExportMidi(nowhere, false, false, false));
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_TRUE(prompt.Prompts()[0].text.startsWith("Cannot save file"));
    EXPECT_FALSE(app->GetRecentFiles().contains(nowhere));
    EXPECT_EQ(document.GetPathName(), folder.filePath("band.ond"));
}

// Note-on ticks of every track of a MIDI file, in order.
std::vector<std::int32_t> NoteOnTicks(const QString& path) {
    // A fresh song is read from the exported file, so the ticks are those in the file and not
    // those of the exporting song.
    KE::CSong song(nullptr, nullptr, nullptr, 0);
    KE::CMidiImportOptions options;
    options.quiet = true;
    // No staff arrangements are built, since just the events are needed here.
    options.makeFullScorePart = options.makeTrackParts = false;
    std::vector<std::int32_t> ticks;
    // A file that cannot be read gives an empty list, which differs from the non-empty lists it is
    // compared with.
    if (!KE::LoadMidiFileIntoSong(path.toStdString(), song, options)) return ticks;
    KE::POSITION pos = nullptr;
    for (KE::CTrack* track = song.GetFirstTrack(pos, 1); track; track = song.GetNextTrack(pos))
        for (KE::CMidiEvent* e = track->GetNextEvent(nullptr); e; e = track->GetNextEvent(e))
            if (dynamic_cast<KE::CEventNoteOn*>(e)) ticks.push_back(e->GetTick());
    // Ticks were gathered track by track, so they need sorting before they can be compared with
    // another sorted list.
    std::sort(ticks.begin(), ticks.end());
    return ticks;
}

// The first pieces of the song's played notes.
std::vector<KE::CEngraveNote*> PlayedNotes(KE::CSong& song) {
    // Goes through every measure that exists, slice by slice. A note written as several tied
    // pieces is one played note, so a piece with a predecessor is left out and such a note is not
    // shifted twice.
    std::vector<KE::CEngraveNote*> notes;
    KE::POSITION pos = nullptr;
    for (KE::CTrack* track = song.GetFirstTrack(pos, 1); track; track = song.GetNextTrack(pos))
        for (int m = 0; m < track->GetMeasureCount(); ++m)
            if (KE::CTrackMeasure* measure = track->GetMeasure(m, nullptr, KE::CreateMissing::No))
                for (KE::CTrackMeasureSlice* s = measure->GetFirstSlice(); s; s = s->GetNext())
                    for (KE::CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
                        if (auto* note = dynamic_cast<KE::CEngraveNote*>(n); note && !note->GetPrevPiece())
                            notes.push_back(note);
    return notes;
}

TEST_F(SongDocumentTest, AQuantizedExportCarriesTheWrittenTimingAndTheSongKeepsItsOwn) {
    ASSERT_TRUE(frame->OpenDocumentFile(Copy("format1_meters.mid", "played.mid")));
    CQVDoc* document = DocumentOf(0);
    KE::CSong* song = document->GetSong();
    // Played a little late throughout.
    std::vector<std::int32_t> written;
    song->BeginTransaction("Play late", 1);
    for (KE::CEngraveNote* note : PlayedNotes(*song)) {
        // The written tick comes from the note's place in the score and is noted before the played
        // times change.
        written.push_back(song->GetConductor()->GetTickOfLocation(note->GetStartLocation()));
        // The release moves before the attack, so a note played on its written tick does not start
        // after its own end in between, even if it is shorter than 7 ticks. A note written at tick
        // 480 is then attacked at 487.
        note->SetReleaseTime(song->GetUndoManager(), note->GetReleaseTime() + 7, 1);
        note->SetAttackTime(song->GetUndoManager(), written.back() + 7, 1);
    }
    song->EndTransaction(0, false);
    // The modified flag is cleared but the undo step stays. Any flag found later must come from an
    // export, and the undo count must still be 1.
    song->ClearModified();
    // With no notes the comparisons below would hold for empty lists, so a minimum is required
    // first.
    ASSERT_GT(written.size(), 4u);
    std::sort(written.begin(), written.end());
    std::vector<std::uint8_t> before;
    song->SaveToMemory(before);

    CScriptedPrompt prompt;
    // The last two arguments are quantize and write out repeats. The first file has neither, the
    // second is quantized, and the third has both.
    ASSERT_TRUE(document->ExportMidi(folder.filePath("as_played.mid"), false, false, false));
    ASSERT_TRUE(document->ExportMidi(folder.filePath("as_written.mid"), false, true, false));
    ASSERT_TRUE(document->ExportMidi(folder.filePath("written_out.mid"), false, true, true));
    std::vector<std::int32_t> late = written;
    // Adding the same 7 to each tick keeps the list sorted.
    for (std::int32_t& tick : late) tick += 7;
    EXPECT_EQ(NoteOnTicks(folder.filePath("as_played.mid")), late);
    EXPECT_EQ(NoteOnTicks(folder.filePath("as_written.mid")), written);
    EXPECT_EQ(NoteOnTicks(folder.filePath("written_out.mid")), written) << "a song without repeats";

    std::vector<std::uint8_t> after;
    song->SaveToMemory(after);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(document->IsModified());
    EXPECT_FALSE(song->GetModified(0));
    EXPECT_EQ(document->GetPathName(), folder.filePath("played.ond"));
    // The export left nothing to undo but the edit before it.
    EXPECT_EQ(song->GetUndoManager()->GetCount(), 1);
}

TEST_F(SongDocumentTest, TheSavedTemplatesLayOutTheScoresOfMidiFilesReadLater) {
    ASSERT_TRUE(frame->OpenDocumentFile(Copy("format1_meters.mid", "first.mid")));
    // Saving as a template is a command of this document type, so the cast has to succeed.
    CCantrixDoc* document = dynamic_cast<CCantrixDoc*>(DocumentOf(0));
    ASSERT_NE(document, nullptr);
    KE::CSong* song = document->GetSong();
    for (KE::CStaffArrangement* part = song->GetPartList()->GetHead(); part; part = part->GetNext()) {
        // The options are set as a whole, so the part's own are taken and one margin is changed.
        // The value 777 serves as a mark that can be recognized in songs read later.
        KE::CPageOptions options = part->GetPageOptions();
        options.LeftMargin = 777;
        part->SetPageOptions(nullptr, options);
    }
    const QString templates = app->GetSettings()->GetTemplatesFolder();
    QString proposed;
    int kind = 0;
    // Returns the proposed path unchanged, as if the user had accepted it, and records which kind
    // of dialog was asked for.
    CQVDoc::SetSaveNameProvider([&](const QString& path, int dialog) {
        proposed = path;
        kind = dialog;
        return path;
    });
    {
        // No keeps the song where it was.
        CScriptedPrompt prompt;
        // After No the name provider is not called at all, which is why the proposed path is still
        // empty although the command counts as handled.
        prompt.Queue(EPromptAnswer::No);
        EXPECT_TRUE(document->OnCommand(CCantrixDoc::kCommandSaveAsTemplate));
        EXPECT_TRUE(proposed.isEmpty());
    }
    CScriptedPrompt prompt;
    EXPECT_TRUE(document->OnCommand(CCantrixDoc::kCommandSaveAsTemplate));
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_TRUE(prompt.Prompts()[0].text.startsWith("The score you are now saving will be used as the template"));
    EXPECT_EQ(proposed, QDir(templates).filePath("MidiFileDefault.ond"));
    EXPECT_EQ(kind, kDialogSaveTemplate);
    ASSERT_TRUE(QFile::exists(proposed));
    // The same marked song also serves under the name of the template for extracted parts, so
    // parts laid out from either file have the margin of 777.
    QFile::copy(proposed, QDir(templates).filePath("Extracted Part.ond"));

    ASSERT_TRUE(frame->OpenDocumentFile(Copy("format1_meters.mid", "second.mid")));
    // The first song's window is still open at index 0, so the second song is at 1.
    KE::CSong* second = DocumentOf(1)->GetSong();
    // Each track's part and the full score (the part the reader found
    // already showing every track) are laid out as the templates.
    int laidOut = 0;
    for (KE::CStaffArrangement* part = second->GetPartList()->GetHead(); part; part = part->GetNext()) {
        EXPECT_EQ(part->GetPageOptions().LeftMargin, 777) << part->GetName();
        ++laidOut;
    }
    // Two track parts and the full score make three. The count also fails if the list is empty and
    // the loop checked nothing.
    EXPECT_EQ(laidOut, 3);
}

TEST_F(SongDocumentTest, ClearUndoHistoryAsksFirst) {
    ASSERT_TRUE(frame->OpenDocumentFile(Copy("format1_meters.mid", "song.mid")));
    CQVDoc* document = DocumentOf(0);
    KE::CSong* song = document->GetSong();
    // Reading the MIDI file leaves no undo step, so there is nothing to clear at first.
    EXPECT_FALSE(document->CanClearUndoHistory());
    song->BeginTransaction("Title", 1);
    song->SetTitle(song->GetUndoManager(), "Changed");
    song->EndTransaction(0, true);
    ASSERT_TRUE(document->CanClearUndoHistory());
    {
        CScriptedPrompt prompt;
        prompt.Queue(EPromptAnswer::No);
        // A declined command still returns true because it was handled. The refusal shows in the
        // status text and in the step that remains.
        EXPECT_TRUE(document->OnCommand(CQVDoc::kCommandClearUndoHistory));
        ASSERT_EQ(prompt.Prompts().size(), 1u);
        EXPECT_EQ(prompt.Prompts()[0].text,
                  "The Clear Undo History command itself cannot be undone.\nDo you wish to continue?");
        EXPECT_EQ(frame->GetStatusText(), "Clear Undo History command was not executed");
        EXPECT_EQ(song->GetUndoManager()->GetCount(), 1);
    }
    // With no answer queued, the prompt's own reply lets the command go ahead.
    CScriptedPrompt prompt;
    EXPECT_TRUE(document->OnCommand(CQVDoc::kCommandClearUndoHistory));
    EXPECT_EQ(song->GetUndoManager()->GetCount(), 0);
    // Clearing drops the steps but not their effect, so the changed title stays.
    EXPECT_EQ(song->GetTitleText(), "Changed");
    EXPECT_FALSE(document->CanClearUndoHistory());
}

TEST_F(SongDocumentTest, ANewSongFromTheClipboardHoldsItsMusicAndNothingToUndo) {
    {
        CScriptedPrompt prompt;
        // The clipboard of a freshly started application is empty, which gives a message and no
        // document.
        EXPECT_EQ(CCantrixDoc::NewFromClipboard(app->GetClipboard()), nullptr);
        ASSERT_EQ(prompt.Prompts().size(), 1u);
        EXPECT_EQ(prompt.Prompts()[0].text,
                  "The clipboard is empty. Therefore, a new file cannot be created from the clipboard.");
    }
    // Two tracks of two measures of 3/4.
    KE::CClipboard* clipboard = app->GetClipboard();
    const KE::CMeterDef meter(3, 4);
    clipboard->GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), 2,
                                           KE::FinalBarline::MovesToEnd);
    for (int i = 0; i < 2; ++i) {
        KE::CTrack* track = clipboard->GetTrackList()->AddTrack(nullptr, KE::Placement::After, nullptr);
        // The track gets as many measures as the conductor above, so both agree before the notes
        // go in.
        track->EnsureMeasureCount(nullptr, 2);
        track->CreateNoteOnOffEvents(nullptr, 0, 60 + i, 100, 480, 64);
    }

    CScriptedPrompt prompt;
    std::unique_ptr<CCantrixDoc> made = CCantrixDoc::NewFromClipboard(app->GetClipboard());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(prompt.Prompts().empty());
    KE::CSong* song = made->GetSong();
    std::vector<KE::CTrack*> tracks;
    song->GetTrackList()->CollectTracks(tracks, false);
    EXPECT_EQ(tracks.size(), 2u);
    EXPECT_EQ(song->GetConductor()->GetMeasureCount(), 2);
    // The copied music leaves no step behind, yet recording must be on again for the user's first
    // edit, as the next check shows.
    EXPECT_EQ(song->GetUndoManager()->GetCount(), 0);
    EXPECT_TRUE(song->IsUndoEnabled());
    EXPECT_FALSE(made->IsModified());
    // The song has no file yet, so the document has no path.
    EXPECT_TRUE(made->GetPathName().isEmpty());

    // A plain new song: one track of 16 measures of 4/4.
    CCantrixDoc plain;
    ASSERT_TRUE(plain.OnNewDocument());
    // The list still holds the tracks of the clipboard song, so it is emptied before it is used
    // again.
    tracks.clear();
    plain.GetSong()->GetTrackList()->CollectTracks(tracks, false);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]->GetMeasureCount(), 16);
    EXPECT_EQ(plain.GetSong()->GetConductor()->GetMeasureCount(), 16);
}

TEST_F(SongDocumentTest, BuiltInSongsOpenByTheirNamesAndStayOutOfTheRecentList) {
    // Declared outside the block because the source below reads the bytes long after the document
    // that made them is gone.
    std::vector<std::uint8_t> bytes;
    {
        CCantrixDoc made;
        ASSERT_TRUE(made.OnNewDocument());
        made.GetSong()->SaveToMemory(bytes);
    }
    // Holds a single song, under the device test name, and gives an empty array for any other,
    // which means that there is none. The QByteArray copies the bytes, so the opened document does
    // not depend on the vector.
    CQVDoc::SetBuiltInSongSource([&](const QString& name) {
        return name == CQVDoc::kDeviceTestPath
                   ? QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))
                   : QByteArray();
    });
    CScriptedPrompt prompt;
    std::unique_ptr<CQVDoc> document = CDocumentTemplates::OpenDocument(CQVDoc::kDeviceTestPath);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPathName(), CQVDoc::kDeviceTestPath);
    // Path and title are both the whole built-in name. It is not shortened like the name of a
    // file, where song.ond gives "song".
    EXPECT_EQ(document->Title(), CQVDoc::kDeviceTestPath);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->GetSong()->GetConductor()->GetMeasureCount(), 16);
    EXPECT_TRUE(app->GetRecentFiles().isEmpty());
    EXPECT_TRUE(prompt.Prompts().empty());

    // One the program does not hold: one message and no document.
    EXPECT_EQ(CDocumentTemplates::OpenDocument(CQVDoc::kNextPlayListPath), nullptr);
    EXPECT_EQ(prompt.Prompts().size(), 1u);
    // Not even when asked to add the document's path.
    EXPECT_TRUE(document->OnCommand(CQVDoc::kCommandAddToRecentList));
    EXPECT_TRUE(app->GetRecentFiles().isEmpty());
    // With the path of a real file, the same command on the same document does add it.
    document->SetPathName(folder.filePath("device.ond"), false);
    EXPECT_TRUE(document->OnCommand(CQVDoc::kCommandAddToRecentList));
    EXPECT_EQ(app->GetRecentFiles(), QStringList{folder.filePath("device.ond")});
    // The source refers to the local bytes and TearDown does not remove it, so the test has to do
    // so before they are gone.
    CQVDoc::SetBuiltInSongSource(nullptr);
}

}  // namespace
}  // namespace CX
