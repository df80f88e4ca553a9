// The application object in this process: its command line, recent files,
// the files a later start hands over, the last-chance exception handling,
// idle steps and its small services.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <array>
#include <thread>

#include "app/shell/AppServices.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/MainFrameLink.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StandInMainFrame.h"
#include "app/shell/StandInSongDocument.h"
#include "platform/core/SettingsStore.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/song/Song.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX {
namespace {

TEST(StartUpCommandLineTest, FlagsAndFilesAreToldApart) {
    struct Row {
        QStringList words;
        bool trace;
        bool reportErrors;
        QString file;
    };
    // Flags count in either case and with a slash or a hyphen, yet a path also starts with a
    // slash: /TRACE is a flag, /song.mid is a file because it matches no flag name.
    const std::vector<Row> rows = {
        {{}, false, false, {}},
        {{"-trace"}, true, false, {}},
        {{"/TRACE"}, true, false, {}},
        {{"TRACE"}, false, false, "TRACE"},  // without slash or hyphen: a file
        {{"/ReportErrors", "song.mid"}, false, true, "song.mid"},
        {{"/home/me/song.mid"}, false, false, "/home/me/song.mid"},
        {{"/song.mid", "-TrAcE"}, true, false, "/song.mid"},
    };
    for (const Row& row : rows) {
        COndrelCommandLineInfo info;
        info.Parse(row.words);
        const auto what = row.words.join(' ').toStdString();
        EXPECT_EQ(info.IsTraceOn(), row.trace) << what;
        EXPECT_EQ(info.IsReportErrorsOn(), row.reportErrors) << what;
        EXPECT_EQ(info.GetFileName(), row.file) << what;
        // The command follows from the file alone: a flag without a file still means a new song.
        EXPECT_EQ(info.GetShellCommand(), row.file.isEmpty() ? COndrelCommandLineInfo::EShellCommand::FileNew
                                                             : COndrelCommandLineInfo::EShellCommand::FileOpen)
            << what;
    }
}

class StartUpAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stored list must be gone before the app is made, as tests compare the recent files
        // with exact lists.
        CSettingsStore().WriteProfileString("Recent File List", nullptr, nullptr);
        app = std::make_unique<CCantrixApp>();
        app->SetPortSystem(&ports);
        // A socket of the test's own keeps hand-overs away from a copy the user may be running;
        // HandOver below connects to this same path.
        app->SetInstanceSocket(folder.filePath("cantrix.socket"));
        ASSERT_TRUE(app->InitInstance({}));
        // The fixture only looks at the frame through this pointer and never deletes it; it must
        // not be used once TearDown has reset the app.
        frame = dynamic_cast<CStandInMainFrame*>(app->GetMainFrame());
        ASSERT_NE(frame, nullptr);
    }
    // The app is shut down and destroyed here, while the ports and the folder with its socket,
    // both members of the fixture, still exist.
    void TearDown() override {
        app->ExitInstance();
        app.reset();
    }

    // A later start, handing over the path, while this process serves it.
    void HandOver(const QString& path) {
        bool done = false;
        // The sending side gets its own thread so that this one is free to run the event loop that
        // serves the listener.
        std::thread later([&] {
            CSingleInstance::HandOver(path, folder.filePath("cantrix.socket"));
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        later.join();
        // One more round, so that work still queued when the sender finished is done before the
        // test looks at the result.
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    KE::CLoopbackMidiPortSystem ports;
    std::unique_ptr<CCantrixApp> app;
    CStandInMainFrame* frame = nullptr;
};

TEST_F(StartUpAppTest, APlainStartOpensNoSongAndRegistersWithTheEngine) {
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->GetDocumentCount(), 0);
    EXPECT_TRUE(frame->GetWindow()->isVisible());
    EXPECT_EQ(GetQVApp(), app.get());
    EXPECT_EQ(GetCantrixApp(), app.get());
    QWidget* window = nullptr;
    // The engine asks its host through a message number and an untyped pointer: 1 means the
    // question was answered, and the window has been written through the pointer.
    EXPECT_EQ(KE::CallEngineHost(KE::kHostMainWindow, &window), 1);
    EXPECT_EQ(window, frame->GetWindow());
    frame->GetWindow()->grab().save(QCoreApplication::applicationDirPath() + "/startup_plain_start.png");
}

TEST_F(StartUpAppTest, ExitClosesTheMainWindow) {
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame->GetWindow()->isVisible());
    // No events are processed between the command and the check below, so the window must be
    // closed by the time OnCommand returns.
    EXPECT_TRUE(app->OnCommand(57665));
    EXPECT_FALSE(frame->GetWindow()->isVisible());
}

TEST_F(StartUpAppTest, AHandedOverFileOpensAsADocumentAndEntersTheRecentList) {
    const QString song = QStringLiteral(KE_TEST_DATA_DIR) + "/format0_lyrics.mid";
    HandOver(song);
    // The count is asserted first, because the next line reads document 0.
    ASSERT_EQ(frame->GetDocumentCount(), 1);
    EXPECT_NE(frame->GetDocument(0)->GetSong(), nullptr);
    EXPECT_EQ(app->GetRecentFiles(), QStringList{song});
    frame->GetWindow()->grab().save(QCoreApplication::applicationDirPath() + "/startup_opened_song.png");
}

TEST_F(StartUpAppTest, ABadHandedOverPathGivesTheOpenMessageOnly) {
    QFile damaged(folder.filePath("damaged.ond"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("this is no song file at all");
    // Closing writes the buffered text out; the app opens this file by name and must find it
    // there.
    damaged.close();
    // A directory with a song's ending: its name looks right, and only the attempt to open it can
    // fail.
    QDir().mkpath(folder.filePath("folder.mid"));
    for (const QString& path : {folder.filePath("missing.mid"), folder.filePath("folder.mid"), damaged.fileName()}) {
        // A fresh prompt for each path starts the count at zero, so a second message for the same
        // path would be noticed.
        CScriptedPrompt prompt;
        HandOver(path);
        ASSERT_EQ(prompt.Prompts().size(), 1u) << path.toStdString();
        EXPECT_TRUE(prompt.Prompts()[0].text.startsWith("Unable to open the file:")) << path.toStdString();
        EXPECT_TRUE(prompt.Prompts()[0].text.contains(path));
    }
    EXPECT_EQ(frame->GetDocumentCount(), 0);
    EXPECT_TRUE(app->GetRecentFiles().isEmpty());
}

TEST_F(StartUpAppTest, APathLongerThan64KBOnlyRaisesTheWindow) {
    CScriptedPrompt prompt;
    // One slash, 70000 letters and the ending make 70005 bytes, more than the 65536 of 64 KB. The
    // path is dropped whole, not cut short, since a shortened one would raise the open message.
    HandOver("/" + QString(70000, 'a') + ".mid");
    EXPECT_TRUE(prompt.Prompts().empty());
    EXPECT_EQ(frame->GetDocumentCount(), 0);
}

TEST_F(StartUpAppTest, BuiltInSongsNeverEnterTheRecentList) {
    app->AddToRecentFileList("MIDI Device Test");
    app->AddToRecentFileList("/songs/Next PlayList Song");
    // Ten songs go into a list that holds nine, newest first: 10 stands at the top and 1 falls off
    // the end, which leaves 2 as the last.
    for (int i = 1; i <= 10; ++i) app->AddToRecentFileList(QStringLiteral("/songs/%1.ond").arg(i));
    const QStringList recent = app->GetRecentFiles();
    ASSERT_EQ(recent.size(), 9);
    EXPECT_EQ(recent.first(), "/songs/10.ond");
    EXPECT_EQ(recent.last(), "/songs/2.ond");
}

TEST_F(StartUpAppTest, AnExceptionFromAHandlerRollsTheOpenEditBack) {
    ASSERT_TRUE(app->OpenDocumentFile(QStringLiteral(KE_TEST_DATA_DIR) + "/saved_songs/format1_meters.ond"));
    KE::CSong* song = frame->GetActiveSong();
    ASSERT_NE(song, nullptr);
    // Undo is switched on before the edit is opened, so that there is a transaction for the
    // failure to roll back.
    song->SetUndoEnabled(1);
    ASSERT_TRUE(song->BeginTransaction("Edit", 0));
    ASSERT_TRUE(song->GetUndoManager()->IsTransactionOpen());

    // A drawing context the failed handler left behind goes with it.
    QImage page(200, 200, QImage::Format_ARGB32);
    // The painter draws on page, so page has to outlive the drawing context made from it.
    auto* painter = new QPainter(&page);
    ASSERT_NE(app->CreateScrivelDC(painter, 100, 64, 0, 0, true), nullptr);
    EXPECT_EQ(app->GetScrivelDCCount(), 1);

    CScriptedPrompt prompt;
    QEvent event(QEvent::User);
    // DeliverGuarded runs the callable and stops what it throws: it rolls the open edit back,
    // drops the drawing contexts, shows the exception's text and returns false. The return type is
    // spelled out because a body that only throws would be deduced as void.
    const bool handled = app->DeliverGuarded(frame->GetWindow(), &event,
                                             []() -> bool { throw std::runtime_error("boom"); });
    EXPECT_FALSE(handled);
    EXPECT_FALSE(song->GetUndoManager()->IsTransactionOpen());
    EXPECT_EQ(app->GetScrivelDCCount(), 0);
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_TRUE(prompt.Prompts()[0].text.contains("boom"));
    // The program goes on: a later event is delivered as usual.
    EXPECT_TRUE(app->DeliverGuarded(frame->GetWindow(), &event, [] { return true; }));
}

TEST_F(StartUpAppTest, IdleStepsRunFromTheEventLoopAndWarnWhenMemoryRunsLow) {
    // The source reads load by reference, so the later change to 96 reaches the app without
    // setting it again.
    int load = 95;
    app->SetMemoryLoadSource([&] { return load; });
    frame->SetStatusText("Ready");
    int steps = 0;
    // True asks for another step: calls one and two return true, the third returns false and ends
    // the round.
    app->SetIdleStep([&] { return ++steps < 3; });
    QTimer::singleShot(0, [] {});  // an event re-arms the idle steps
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_GE(steps, 3);
    EXPECT_EQ(frame->GetStatusText(), "Ready");  // at the threshold: no warning

    load = 96;
    // Called directly, not through the event loop. False means no idle work is left, as the step
    // has already been counted past three; the warning shows the rest of the memory, 100 - 96 = 4.
    EXPECT_FALSE(app->OnIdle(0));
    EXPECT_EQ(frame->GetStatusText(),
              "Remaining memory low (4%). Use 'Clear Undo History' command in Edit menu to free memory.");
}

TEST_F(StartUpAppTest, CtrlF7SwitchesErrorReportingOverAndSaysSo) {
    CScriptedPrompt prompt;
    // The starting state is not fixed, so the expected texts are chosen from it. Two switches
    // bring the engine's setting back to where it was, which also keeps it unchanged for later
    // tests.
    const bool before = KE::GetEngineReportErrors();
    app->OnToggleErrorReporting();
    app->OnToggleErrorReporting();
    ASSERT_EQ(prompt.Prompts().size(), 2u);
    EXPECT_TRUE(prompt.Prompts()[0].text.startsWith(before ? "Ctrl + F7 has turned off" : "Ctrl + F7 has turned on"));
    EXPECT_TRUE(prompt.Prompts()[1].text.startsWith(before ? "Ctrl + F7 has turned on" : "Ctrl + F7 has turned off"));
    EXPECT_EQ(KE::GetEngineReportErrors(), before);
}

// Keeps what it is told, so a test can compare whole notes; the unnamed argument is not recorded.
struct NoteListener : CMidiNoteOnOffIndicatorWnd {
    void OnMidiNote(int direction, WPARAM, int status, int channel, int key, int velocity) override {
        notes.push_back({direction, status, channel, key, velocity});
    }
    void OnPlaybackStopped() override { ++stopped; }
    std::vector<std::array<int, 5>> notes;
    int stopped = 0;
};

TEST_F(StartUpAppTest, LiveNotesReachEveryListenerButTheSender) {
    // Both listeners live on the stack while the app keeps their addresses, so they must be
    // removed before the test ends.
    NoteListener a, b;
    app->AddConfigObserver(&a);
    app->AddConfigObserver(&a);  // listed once
    app->AddConfigObserver(&b);
    // The message is packed with the status in the low byte, then key and velocity. 0x93 splits
    // into status 0x90 and channel 3, so b receives 1, 0x90, 3, 60, 100, while a, the sender, is
    // passed over.
    app->OnMidiNoteMessage(&a, 1, 0, 0x93 | 60 << 8 | 100 << 16);
    // There is no sender to leave out here, so a would get this one too if a controller change
    // were taken for a note.
    app->OnMidiNoteMessage(nullptr, 0, 0, 0xB0 | 7 << 8 | 90 << 16);  // not a note
    EXPECT_TRUE(a.notes.empty());
    ASSERT_EQ(b.notes.size(), 1u);
    EXPECT_EQ(b.notes[0], (std::array<int, 5>{1, 0x90, 3, 60, 100}));
    app->NotifyPlaybackStopped();
    // One notice in spite of two registrations, and one removal below is enough to end them.
    EXPECT_EQ(a.stopped, 1);
    app->RemoveConfigObserver(&a);
    app->RemoveConfigObserver(&b);
    app->NotifyPlaybackStopped();
    EXPECT_EQ(b.stopped, 1);
}

TEST_F(StartUpAppTest, QuietTimersDoNotRestartIdle) {
    // Both calls use the same timer event, so only the property on the receiving object can make
    // the difference.
    QObject statusTimer;
    statusTimer.setProperty("cxQuietTimer", true);
    QTimerEvent tick(1);
    QObject other;
    EXPECT_FALSE(app->IsIdleMessage(&statusTimer, &tick));
    EXPECT_TRUE(app->IsIdleMessage(&other, &tick));
}

TEST(StartUpSocketTest, ALiveSocketIsNeverTakenOver) {
    QTemporaryDir folder;
    const QString path = folder.filePath("cantrix.socket");
    CSingleInstance first, second;
    ASSERT_TRUE(first.Listen(path));
    // The refused listener must also leave the socket as it found it, so the first one is still
    // listening afterwards.
    EXPECT_FALSE(second.Listen(path));
    EXPECT_TRUE(first.IsListening());
}

TEST(StartUpServicesTest, MemoryLoadComesFromTheKernelFigures) {
    QTemporaryDir folder;
    QFile meminfo(folder.filePath("meminfo"));
    ASSERT_TRUE(meminfo.open(QIODevice::WriteOnly));
    // The load counts available memory, not free memory: (1000 - 50) / 1000 gives 95, whereas
    // MemFree would give 99.
    meminfo.write("MemTotal:        1000 kB\nMemFree:          10 kB\nMemAvailable:      50 kB\n");
    meminfo.close();
    EXPECT_EQ(CAppServices::ReadMemoryLoad(meminfo.fileName()), 95);
    // A file that cannot be read gives -1, which lies outside the range of 0 to 100 and cannot be
    // mistaken for a load.
    EXPECT_EQ(CAppServices::ReadMemoryLoad(folder.filePath("none")), -1);
    const int real = CAppServices::ReadMemoryLoad();
    EXPECT_GE(real, 0);
    EXPECT_LE(real, 100);
}

TEST(StartUpServicesTest, OnlyWebAndMailAddressesOpen) {
    QStringList opened;
    // Takes the place of the desktop's opener, so nothing is launched and the list shows which
    // addresses got through.
    auto opener = [&](const QString& url) {
        opened << url;
        return true;
    };
    EXPECT_TRUE(CAppServices::OpenUrl("https://example.org/help", opener));
    EXPECT_TRUE(CAppServices::OpenUrl("HTTP://example.org", opener));
    EXPECT_TRUE(CAppServices::OpenUrl("mailto:someone@example.org", opener));
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "smb://host/share", ""})
        EXPECT_FALSE(CAppServices::OpenUrl(bad, opener)) << bad;
    // Three calls for eight addresses: the five refused ones never reached the opener, not even to
    // fail there.
    EXPECT_EQ(opened.size(), 3);
}

TEST(StartUpServicesTest, AWindowSavedMinimisedComesBackMaximised) {
    QTemporaryDir folder;
    // A settings file in the temporary folder keeps the test out of the user's own window
    // placements.
    CSettingsStore store = CSettingsStore::AtFile(folder.filePath("settings.ini").toStdString());
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    window.show();
    window.showMinimized();
    CAppServices::SaveWindowPlacement(&window, "Main", store);
    EXPECT_EQ(store.GetProfileString(CAppServices::kPlacementSection, "Main").substr(0, 4), "0,2,");

    // A new widget has no state of its own yet, so being maximised can only come from the stored
    // placement.
    QWidget restored;
    EXPECT_EQ(CAppServices::RestoreWindowPlacement(&restored, "Main", store), 1);
    EXPECT_TRUE(restored.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(restored.windowState() & Qt::WindowMinimized);

    // A record with just three fields is too short to be a placement; it is refused with 0 instead
    // of being applied in part.
    store.WriteProfileString(CAppServices::kPlacementSection, "Bad", "1,2,3");
    EXPECT_EQ(CAppServices::RestoreWindowPlacement(&restored, "Bad", store), 0);
}

TEST(StartUpServicesTest, WithoutAnOpenSongTheUserIsToldToOpenOne) {
    CScriptedPrompt prompt;
    // The argument says whether a song is open, and the result whether the user had to be told:
    // with a song it is false and silent, without one it is true and a single message appears.
    EXPECT_FALSE(CAppServices::RequireOpenScore(true));
    EXPECT_TRUE(prompt.Prompts().empty());
    EXPECT_TRUE(CAppServices::RequireOpenScore(false));
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_TRUE(prompt.Prompts()[0].text.startsWith("Please first open a song file (.ond or .mid)"));
}

}  // namespace
}  // namespace CX
