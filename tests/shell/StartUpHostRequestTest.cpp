// The engine's host requests answered by the application's handler, as one table.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "app/shell/HostRequestHandler.h"
#include "app/shell/MainFrameLink.h"
#include "app/shell/ProgressDlg.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/PageOptions.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/shell/FakeMidiSongReader.h"

namespace CX {
namespace {

// Sends requests through KE::CallEngineHost, as the engine would, and checks both the return value
// and what the application's handler wrote through the pointer. What the pointer refers to depends
// on the code: an int, a string, a part or an import record. CallEngineHost takes no handler, so
// the fixture registers one before each test and unregisters it afterwards. FakeFrame stands in
// for the main window and answers from public fields that a test can change between calls.
class FakeFrame : public CMainFrameLink {
public:
    QWidget* GetWindow() override { return nullptr; }
    // The mask stays untouched without a document, so the 1 that the table expects in that case
    // has to come from the handler.
    bool GetActiveHiddenTypes(int& mask) override {
        if (!hasDocument) return false;
        mask = hiddenTypes;
        return true;
    }
    int GetCurrentPaletteBarId() const override { return paletteBar; }
    int GetNoteStepTicks() const override { return 240; }
    int GetOrnamentBaseTicks() const override { return 480; }
    int GetOrnamentTupletKind() const override { return tuplet; }
    bool OpenDocumentFile(const QString&) override { return false; }

    bool hasDocument = false;
    int hiddenTypes = 6;
    int paletteBar = 0;
    int tuplet = 0;
};

class StartUpHostRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        handler.SetMainFrame(&frame);
        handler.Register();
    }
    // Also runs after the test that has already unregistered the handler, so a second Unregister
    // must do no harm.
    void TearDown() override { handler.Unregister(); }

    // Declared before the handler, which is given its address, so that the frame is destroyed
    // last.
    FakeFrame frame;
    CHostRequestHandler handler;
};

TEST_F(StartUpHostRequestTest, RequestsAnswerAsTheTableSays) {
    // One case: arrange prepares the frame, in is the value passed, result the expected return and
    // out the value expected afterwards.
    struct Row {
        const char* what;
        int code;
        std::function<void()> arrange;
        int in;
        int result;
        int out;
    };
    // All rows share one frame and its fields keep their values from row to row, so each row sets
    // the field it depends on. Request 9 starts from 480 ticks: a triplet gives 480 * 2 / 3 = 320,
    // a quintuplet 480 * 4 / 5 = 384. Codes that are not requests return 0 and leave the value as
    // it was.
    const std::vector<Row> rows = {
        {"5 without a document writes 1", 5, [&] { frame.hasDocument = false; }, 0, 0, 1},
        {"5 with a document gives the part's mask", 5, [&] { frame.hasDocument = true; }, 0, 1, 6},
        {"7 under palette bar 1791 gives 0", 7, [&] { frame.paletteBar = 1791; }, 60, 1, 0},
        {"7 elsewhere gives the note step", 7, [&] { frame.paletteBar = 128; }, 60, 1, 240},
        {"9 plain", 9, [&] { frame.tuplet = 0; }, 0, 1, 480},
        {"9 triplet scales 2/3", 9, [&] { frame.tuplet = 3; }, 0, 1, 320},
        {"9 quintuplet scales 4/5", 9, [&] { frame.tuplet = 5; }, 0, 1, 384},
        {"16 without a window", 16, [] {}, 50, 0, 50},
        {"17 without a window", 17, [] {}, 50, 0, 50},
        {"18 is not a request", 18, [] {}, 7, 0, 7},
        {"1000 is not a request", 1000, [] {}, 7, 0, 7},
    };
    for (const Row& row : rows) {
        row.arrange();
        int value = row.in;
        EXPECT_EQ(KE::CallEngineHost(row.code, &value), row.result) << row.what;
        EXPECT_EQ(value, row.out) << row.what;
    }
}

TEST_F(StartUpHostRequestTest, ProductTextCarriesTheVersionAndSaysWhenItHasNone) {
    std::string text;
    // A return of 0 does not mean an untouched string: the name and its trailing space are written
    // even when no version is set.
    EXPECT_EQ(KE::CallEngineHost(KE::kHostProductVersion, &text), 0);
    EXPECT_EQ(text, "Ondrel Cantrix ");
    handler.SetFileVersion("1.0.0.0");
    EXPECT_EQ(KE::CallEngineHost(KE::kHostProductVersion, &text), 1);
    EXPECT_EQ(text, "Ondrel Cantrix 1.0.0.0");
}

TEST_F(StartUpHostRequestTest, MessageRequestGoesThroughThePromptService) {
    // Never handed to the handler, so it has to exist before the message is sent in order to catch
    // it.
    CScriptedPrompt prompt;
    EXPECT_EQ(KE::ShowHostMessage("Hello from the engine"), 1);
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, "Hello from the engine");
}

TEST_F(StartUpHostRequestTest, ProgressRequestsReturnZeroOnceCancelled) {
    // Slot 0 serves request 16 and slot 1 request 17. The second window is held in a QPointer,
    // which turns null when the handler destroys it; the first remains the test's to delete.
    auto* a = new CProgressDlg("Progress", "Preparing parts");
    QPointer<CProgressDlg> b = new CProgressDlg("Progress", "Preparing parts");
    handler.SetProgressWindow(0, a);
    handler.SetProgressWindow(1, b);
    int position = 40;
    EXPECT_EQ(KE::CallEngineHost(16, &position), 1);
    EXPECT_EQ(a->value(), 40);
    EXPECT_EQ(KE::CallEngineHost(17, &position), 1);

    a->OnCancel();
    b->OnCancel();
    EXPECT_EQ(a->value(), 0);
    EXPECT_EQ(KE::CallEngineHost(16, &position), 0);
    EXPECT_EQ(handler.GetProgressWindow(0), a);  // window A stays for its owner
    EXPECT_EQ(KE::CallEngineHost(17, &position), 0);
    EXPECT_TRUE(b.isNull());  // window B is destroyed at once
    // Asks again after the window is gone: the handler must answer 0 without touching the
    // destroyed dialog.
    EXPECT_EQ(KE::CallEngineHost(17, &position), 0);
    delete a;
}

TEST_F(StartUpHostRequestTest, ANewPartTakesThePageSetUpOfTheSettings) {
    handler.SetPageSetupSource([](KE::CPageOptions& options) {
        options.MarginUnits = 0;
        options.LeftMargin = 125;
        options.FirstPageTopMargin = 600;
    });
    KE::CSong song(nullptr, nullptr, nullptr, 1);
    KE::CStaffArrangement* part = song.GetCurrentStaffArrangement();
    ASSERT_NE(part, nullptr);
    // The pointer is the part itself, whose page options the handler fills in place by running the
    // source set above.
    EXPECT_EQ(KE::CallEngineHost(KE::kHostNewPartPageOptions, part), 1);
    EXPECT_EQ(part->GetPageOptions().MarginUnits, 0);
    EXPECT_EQ(part->GetPageOptions().LeftMargin, 125);
    EXPECT_EQ(part->GetPageOptions().FirstPageTopMargin, 600);
}

TEST_F(StartUpHostRequestTest, AfterExitTheEngineAsksNobody) {
    // While registered, request 7 would turn the 60 into the note step 240, so an unchanged 60
    // shows that no handler ran.
    handler.Unregister();
    int value = 60;
    EXPECT_EQ(KE::CallEngineHost(7, &value), 0);
    EXPECT_EQ(value, 60);
}

TEST_F(StartUpHostRequestTest, MidiFileRequestReadsThroughTheDocumentReader) {
    std::vector<std::string> asked;
    CHostRequestHandler::SetMidiSongReader([&](const std::string& path, std::unique_ptr<KE::CSong>& song) {
        asked.push_back(path);
        return FakeMidiSongReader(path, song);
    });
    std::unique_ptr<KE::CSong> song;
    // The record holds the address of song, so both calls write to the same pointer. The failed
    // second import must therefore clear the song left by the first.
    SHostMidiImport request{std::string(KE_TEST_DATA_DIR) + "/format1_meters.mid", nullptr, &song};
    EXPECT_EQ(KE::CallEngineHost(KE::kHostImportMidiFile, &request), 1);
    EXPECT_NE(song, nullptr);
    request.path = std::string(KE_TEST_DATA_DIR) + "/no_such_file.mid";
    EXPECT_EQ(KE::CallEngineHost(KE::kHostImportMidiFile, &request), 0);
    EXPECT_EQ(song, nullptr);
    // The missing file was passed on too: the reader, not the handler, finds out that it cannot be
    // read.
    EXPECT_EQ(asked.size(), 2u);

    // Without a reader the request fails and leaves no song.
    CHostRequestHandler::SetMidiSongReader(nullptr);
    request.path = std::string(KE_TEST_DATA_DIR) + "/format1_meters.mid";
    EXPECT_EQ(KE::CallEngineHost(KE::kHostImportMidiFile, &request), 0);
    EXPECT_EQ(song, nullptr);
    // The reader is static and outlasts the fixture, so the fake is put back for later tests.
    // Using EXPECT throughout lets a failed check still reach this line.
    CHostRequestHandler::SetMidiSongReader(&FakeMidiSongReader);
}

}  // namespace
}  // namespace CX
