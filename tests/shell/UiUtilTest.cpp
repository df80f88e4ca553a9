// The small helpers: durations, colours, addresses, paths and size boxes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "app/shell/PointSizeComboBox.h"
#include "app/shell/TemplateSong.h"
#include "app/shell/UiUtil.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "tests/shell/SettingsTestFixture.h"

namespace CX {
namespace {

// With 480 ticks to a quarter, 840 is 480 + 240 + 120, two dots; 320 is two thirds of 480, a
// triplet; 96 is four fifths of 120, a quintuplet. 165 fits no such form and falls back to the
// plain value below it, 120. Zero and negative lengths give 0 throughout.
TEST(UiUtilTest, DecomposeDuration) {
    const struct {
        std::int32_t ticks, value;
        int dots, tuplet;
    } cases[] = {
        {840, 480, 2, 0},   {720, 480, 1, 0},   {480, 480, 0, 0}, {320, 480, 0, 3}, {96, 120, 0, 5}, {165, 120, 0, 0},
        {1920, 1920, 0, 0}, {2880, 1920, 1, 0}, {160, 240, 0, 3}, {15, 15, 0, 0},   {0, 0, 0, 0},    {-480, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        // Starting from -1, a value no case expects, shows up an output that was never written.
        std::int32_t value = -1;
        int dots = -1, tuplet = -1;
        DecomposeDuration(c.ticks, value, dots, tuplet);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(dots, c.dots);
        EXPECT_EQ(tuplet, c.tuplet);
    }
}

TEST(UiUtilTest, PointSizeTexts) {
    CPointSizeComboBox box;
    // Sizes are whole numbers of tenths of a point, so this range is 4.0 to 72.0 and "12.5" is
    // read as 125.
    box.SetRange(40, 720);
    const QString digits = "Expecting number with optional single digit after decimal point.";
    // Comma and point both separate the decimal. A text that cannot be read leaves the size
    // untouched at -1, while a readable one outside the range still delivers its number: "3" fails
    // but gives 30.
    const struct {
        const char* text;
        bool ok;
        int size;  // -1: not read
        QString message;
    } cases[] = {
        {"12,5", true, 125, {}},
        {"12", true, 120, {}},
        {"12.5", true, 125, {}},
        {"12.", false, -1, digits},
        {"12.25", false, -1, digits},
        {"abc", false, -1, digits},
        {"3", false, 30, "Expecting number between 4.0 and 72.0"},
        {"72.1", false, 721, "Expecting number between 4.0 and 72.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        box.setEditText(c.text);
        int size = -1;
        QString message;
        EXPECT_EQ(box.ParsePointSize(size, message), c.ok);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(message, c.message);
    }
}

TEST(UiUtilTest, PointSizeBoxShowsSizesAndEscRestores) {
    CPointSizeComboBox box;
    int size = 0;
    QString message;
    box.setEditText("12");
    EXPECT_FALSE(box.ParsePointSize(size, message)) << "nothing is accepted before a range is set";

    // This is the size that Esc goes back to. ShowPointSize with an argument changes just the
    // displayed text, so after showing 12 and typing 99 the key still restores 10.5.
    box.SetCurrentSize(105);
    box.ShowPointSize();
    EXPECT_EQ(box.currentText(), "10.5");
    box.ShowPointSize(120);
    // Whole sizes are shown without a decimal: 120 becomes "12" and not "12.0".
    EXPECT_EQ(box.currentText(), "12");
    box.show();
    box.lineEdit()->setText("99");
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(box.currentText(), "10.5");
}

TEST(UiUtilTest, FixUrlScheme) {
    const struct {
        const char* in;
        bool changed;
        const char* out;
    } cases[] = {
        {"FTP://host/x", false, "FTP://host/x"},   {"https://a.b", false, "https://a.b"},
        {"file:///tmp", false, "file:///tmp"},     {"www.example.org", true, "http://www.example.org"},
        {"mailto:a@b", true, "http://mailto:a@b"},
    };
    for (const auto& c : cases) {
        QString address = c.in;
        EXPECT_EQ(FixUrlScheme(address), c.changed) << c.in;
        EXPECT_EQ(address, QString(c.out));
    }
}

TEST(UiUtilTest, TintColor) {
    const COLORREF theme = RGB(140, 205, 233);
    // White has no distance from white to share out, so it must come back as it is.
    EXPECT_EQ(TintColor(RGB(255, 255, 255), theme), RGB(255, 255, 255));
    // All the distance from white sits in red: red alone moves 24 down.
    EXPECT_EQ(TintColor(RGB(0, 255, 255), theme), RGB(231, 255, 255));
    // Black shares the 24 evenly.
    EXPECT_EQ(TintColor(RGB(0, 0, 0), theme), RGB(247, 247, 247));
    // 0x010101 stands for the theme's background.
    EXPECT_EQ(TintColor(0x010101, theme), TintColor(theme, theme));
}

TEST(UiUtilTest, ComboAndTableLookUps) {
    QComboBox combo;
    // An empty box has no row to fall back on, so the index stays at -1.
    SelectComboItemByData(&combo, 5);
    EXPECT_EQ(combo.currentIndex(), -1);
    combo.addItem("a", 3);
    combo.addItem("b", 5);
    combo.addItem("c", 5);
    // Two rows carry 5 and the first one wins. With a value that no row carries, the selection
    // falls to row 0 instead of being cleared.
    SelectComboItemByData(&combo, 5);
    EXPECT_EQ(combo.currentIndex(), 1);
    SelectComboItemByData(&combo, 9);
    EXPECT_EQ(combo.currentIndex(), 0);

    // The -1 ends the table, so the 32 behind it is not found. Zero is an ordinary value and does
    // not end it.
    const int table[] = {4, 8, 0, 16, -1, 32};
    EXPECT_EQ(IndexOfValue(0, table), 2);
    EXPECT_EQ(IndexOfValue(16, table), 3);
    EXPECT_EQ(IndexOfValue(32, table), -1);
}

TEST(UiUtilTest, PathsAndPrivateFolders) {
    QTemporaryDir tmp;
    const QString deep = tmp.path() + "/a/b/c";
    EXPECT_EQ(CreateFolderForCurrentUser(deep), 0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(deep).constData(), &st), 0);
    // The new folder must be open to its owner and nobody else, whatever the parent's mode.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(CreateFolderForCurrentUser(deep), 0) << "an existing folder is fine";
    EXPECT_TRUE(FileExists(deep));

    QFile file(tmp.path() + "/f");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The parent here is a regular file, in which no folder can be made, so the call must report
    // an error code other than 0.
    EXPECT_NE(CreateFolderForCurrentUser(file.fileName() + "/x"), 0);

    // The expected path is made canonical as well, because the temporary folder may itself lie
    // behind a symbolic link. A path that does not exist gives an empty string.
    EXPECT_EQ(GetLongPath(tmp.path() + "/a/./b/../b/c"), QDir(deep).canonicalPath());
    EXPECT_TRUE(GetLongPath(tmp.path() + "/a/missing").isEmpty());

    QString text;
    EXPECT_FALSE(LoadTextResource(":/no/such/page.html", text));
}

TEST(UiUtilTest, StaffListsFollowThePartsOrder) {
    KE::CSong song(nullptr, nullptr, nullptr, 1);
    song.SetUndoEnabled(0);
    KE::CConductor* conductor = song.GetConductor();
    KE::CStaffArrangement* part = song.GetCurrentStaffArrangement();
    // The conductor gets a staff too, yet the lists below hold the two tracks and not the
    // conductor.
    part->AddStaffDescription(nullptr, conductor, KE::Placement::After, nullptr);
    KE::CTrack* piano = conductor->CreateTrack(nullptr, true, KE::Placement::After, conductor);
    piano->SetName(nullptr, "Piano");
    // Each track is placed after the one before it, which fixes the order that the lists must
    // follow.
    KE::CTrack* bass = conductor->CreateTrack(nullptr, true, KE::Placement::After, piano);
    bass->SetName(nullptr, "Bass");

    QComboBox combo;
    // Filling appends and keeps what is there. The staves therefore start at row 1, and Bass is
    // found at row 2.
    combo.addItem("kept");
    FillStaffCombo(&combo, part, bass);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), "kept");
    EXPECT_EQ(combo.itemText(1), "Piano");
    EXPECT_EQ(combo.itemText(2), "Bass");
    EXPECT_EQ(combo.currentIndex(), 2);
    // The item's data leads back to the very track object, so callers need not search by name.
    EXPECT_EQ(TrackOfItemData(combo.itemData(1)), piano);

    QListWidget list;
    FillStaffList(&list, part, piano);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(TrackOfItemData(list.item(1)->data(Qt::UserRole)), bass);
}

TEST(UiUtilTest, TemplateSongsComeFromTheTemplatesFolder) {
    SettingsFiles files;
    SettingsRun run(files);
    // Collects prompts, so that the end of the test can show that failed loads were silent.
    CScriptedPrompt prompt;
    CTemplateSong missing;
    // The templates folder does not hold this file yet, so loading fails and there is no song to
    // use.
    EXPECT_FALSE(missing.Load(run.settings, CTemplateSong::kMidiFileDefault));
    EXPECT_EQ(missing.Song(), nullptr);

    const QString folder = run.settings.GetTemplatesFolder();
    {
        // The song lives in this block alone: it is gone before the template is loaded, so what is
        // checked afterwards comes from the file.
        auto song = std::make_unique<KE::CSong>(nullptr, nullptr, nullptr, 1);
        song->SetUndoEnabled(0);
        KE::CConductor* conductor = song->GetConductor();
        const KE::CMeterDef meter(3, 4);
        conductor->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), 2, KE::FinalBarline::MovesToEnd);
        // The name serves as a mark that must survive saving and loading.
        song->GetCurrentStaffArrangement()->SetName(nullptr, "Layout", /*unique=*/false);
        ASSERT_TRUE(song->SaveToFile((folder + "/" + CTemplateSong::kMidiFileDefault).toStdString()));
    }
    CTemplateSong midiDefault;
    ASSERT_TRUE(midiDefault.Load(run.settings, CTemplateSong::kMidiFileDefault));
    ASSERT_NE(midiDefault.Song(), nullptr);
    EXPECT_EQ(midiDefault.Part(), midiDefault.Song()->GetCurrentStaffArrangement());
    ASSERT_NE(midiDefault.Part(), nullptr);
    EXPECT_EQ(midiDefault.Part()->GetName(), "Layout");

    QFile damaged(folder + "/" + CTemplateSong::kExtractedPart);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a song at all");
    // Closing writes out the buffered bytes, so that Load meets the damaged content and not an
    // empty file.
    damaged.close();
    CTemplateSong part;
    EXPECT_FALSE(part.Load(run.settings, CTemplateSong::kExtractedPart));
    EXPECT_EQ(part.Song(), nullptr);
    EXPECT_TRUE(prompt.Prompts().empty());
    EXPECT_EQ(LoadSongFromResource(":/no/such/song.ond"), nullptr);
}

}  // namespace
}  // namespace CX
