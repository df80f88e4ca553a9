// The fake-book dialog's alignment values by meter and its results, and the
// accompaniment bridge's dialogs and style list.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>

#include "app/dialogs/AccompanimentDlgs.h"
#include "app/dialogs/FakeBookDlg.h"
#include "app/dialogs/PartListBox.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::propdlg {
namespace {

// Returns a raw pointer that the caller must own; the test below puts it straight into a
// unique_ptr. The conductor gets two measures of the given meter. No track is added here, which is
// what leaves the melody combo empty.
KE::CSong* FakeBookSong(int numerator, int denominator) {
    auto* song = new KE::CSong(nullptr, nullptr, nullptr, 0);
    const KE::CMeterDef meter(numerator, denominator);
    song->GetConductor()->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), 2, KE::FinalBarline::Stays);
    return song;
}

// The spin box holds a zero-based index into the alignment values, and Alignment() is the value at
// that index. For 4/4 the values are 240, 480 and 960, the spin starts at 1 and the chosen value
// is 480. 3/8 offers a single value, so its index can only be 0.
TEST(FakeBookDlgTest, AlignmentValuesFollowTheFirstMeter) {
    struct SCase {
        int num, den;
        std::vector<long> values;
        long chosen;
        int spin;
    } cases[] = {{6, 8, {240, 720}, 720, 1}, {3, 8, {240}, 240, 0}, {4, 4, {240, 480, 960}, 480, 1}};
    for (const SCase& c : cases) {
        // The dialog takes the song by reference, so the song is declared first and is destroyed
        // after the dialog.
        std::unique_ptr<KE::CSong> song(FakeBookSong(c.num, c.den));
        CFakeBookDlg dialog(*song, nullptr);
        EXPECT_EQ(dialog.AlignmentValues(), c.values) << c.num << "/" << c.den;
        EXPECT_EQ(dialog.Alignment(), c.chosen);
        EXPECT_EQ(dialog.Spin()->value(), c.spin);
        EXPECT_EQ(dialog.MelodyCombo()->count(), 0) << "no sounding tracks";
    }
}

using FakeBookOnSongTest = PropertyDialogsTest;

TEST_F(FakeBookOnSongTest, ResultsAndTheReviewCode) {
    KE::CTrack* lyrics = Tracks().back();
    CFakeBookDlg dialog(Song(), lyrics);
    EXPECT_EQ(dialog.LyricsCombo()->currentText().toStdString(), lyrics->GetName());
    // Index 2, or the highest index the spin box clamps it to, has to select the last alignment
    // value.
    dialog.Spin()->setValue(2);
    dialog.StyleCombo()->setEditText(QStringLiteral("Jazz"));
    dialog.accept();
    EXPECT_EQ(dialog.Alignment(), dialog.AlignmentValues().back());
    EXPECT_EQ(dialog.LyricsTrack(), lyrics);
    // No analysis tracks are picked here, and the result then covers every track of the song.
    EXPECT_EQ(dialog.AnalysisTracks().size(), Tracks().size());
    EXPECT_EQ(dialog.ChordStyleName(), "Jazz");

    CFakeBookDlg review(Song(), nullptr);
    review.StyleCombo()->setEditText(QStringLiteral("Rock"));
    // Asking to review the style ends the dialog with a result code of its own, so the opener can
    // tell it from OK. The typed style name must still be readable afterwards.
    review.OnReviewStyle();
    EXPECT_EQ(review.result(), CFakeBookDlg::kReviewStyleResult);
    EXPECT_EQ(review.ChordStyleName(), "Rock");
}

TEST_F(FakeBookOnSongTest, BridgeTakesAndInstrumentSettings) {
    CBiabPartDlg parts(&Song());
    // With no takes in the song, filling reports false and leaves the list empty. Accepting
    // without a choice adds no chosen parts, and the two prompts must appear in exactly this
    // order.
    EXPECT_FALSE(parts.FillPartList(true));
    EXPECT_EQ(parts.List()->count(), 0);
    parts.accept();
    ASSERT_EQ(m_prompt.Prompts().size(), 2u);
    EXPECT_EQ(m_prompt.Prompts()[0].text, "No Band-in-a-Box parts have yet been generated for this song.");
    EXPECT_EQ(m_prompt.Prompts()[1].text, "Please select at a Band-in-a-Box 'take'.");
    EXPECT_TRUE(parts.ChosenParts().empty());

    SettingsFiles files;
    SettingsRun run(files);
    {
        CBiabInstrumentSettingDlg dialog(&run.settings);
        QStringList shown;
        for (int i = 0; i < 10; ++i) shown << dialog.Field(i)->text();
        EXPECT_EQ(shown.join(","), "90,44,80,64,90,84,90,94,90,34");
        // One non-numeric field is enough to bring up the integer message. The same dialog is then
        // corrected and accepted, and only the fourth stored number changes, from 64 to 70.
        dialog.Field(3)->setText(QStringLiteral("x"));
        dialog.accept();
        EXPECT_EQ(m_prompt.Prompts().back().text, CDialogWithHelp::kIntegerMessage);
        dialog.Field(3)->setText(QStringLiteral("70"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(files.profileValue("ChordBuilderOptions/BiabInstVolAndPan").toString(), "90,44,80,70,90,84,90,94,90,34");
    // Nine numbers are one short of the ten fields. The stored list is then not used from the
    // front: field 0 shows 96 instead of the stored 1, and field 9, which has no stored number,
    // shows 64.
    run.settings.Profile().WriteProfileString("ChordBuilderOptions", "BiabInstVolAndPan", "1,2,3,4,5,6,7,8,9");
    CBiabInstrumentSettingDlg nine(&run.settings);
    EXPECT_EQ(nine.Field(0)->text(), "96");
    EXPECT_EQ(nine.Field(9)->text(), "64");
}

// Returns void because ASSERT_TRUE needs that; a failed open leaves this helper, not the calling
// test. Empty text still creates the file, which is enough for the .sty files here.
void WriteStyleFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(BiabStyleListTest, CataloguesAndStyleFilesMakeTheList) {
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir(root).mkpath(QStringLiteral("Jazz/More"));
    WriteStyleFile(root + "/BBW.LST",
                   "~Jazz Swing\r\nZZSWING.STY@Zoot Swing@medium\r\nIGNORED.STY@Never@x\r\n"
                   "-DASH.STY@Dash@x\r\n");
    WriteStyleFile(root + "/stylesinfo1.txt", "ALPHA.STY^Alpha^fast\n");
    // BETA.STY has ten comma-separated fields and is listed; NINE.STY has nine and is not.
    WriteStyleFile(root + "/stylesinfo2.txt",
                   ";^@BETA.STY,1,2,3,4,even,5,6,7,8 rest\n;^@NINE.STY,1,2,3,4,even,5,6,7\n");
    WriteStyleFile(root + "/Jazz/More/zzswing.sty", "");
    WriteStyleFile(root + "/alpha.sty", "");
    WriteStyleFile(root + "/beta.sty", "");
    WriteStyleFile(root + "/nine.sty", "");
    WriteStyleFile(root + "/-dash.sty", "");
    // The "~" line names the category of the entries below it. gamma.sty lies in the root while
    // its catalogue lies in Jazz, so the match does not depend on a shared folder.
    WriteStyleFile(root + "/Jazz/list.ls3", "~Bossa\n;^@GAMMA.STY,1,2,3,4,even,5,6,7,8\n");
    WriteStyleFile(root + "/gamma.sty", "");
    // A link back to the folder is not followed.
    ASSERT_TRUE(QFile::link(root, root + "/Jazz/loop"));
    int count = 0;
    std::string error;
    ASSERT_TRUE(BuildBiabStyleList(root.toStdString(), count, error)) << error;
    QFile list(root + "/OndrelBiabStyleList.txt");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(count, 4);
    ASSERT_EQ(lines.size(), 4);
    // Columns are category, path, name and comment, and the lines come sorted by category. The "^"
    // catalogue gives no category, so its line starts with a tab and sorts first. Styles from the
    // comma-separated form take the upper-case file stem as name and end with an empty comment.
    EXPECT_EQ(lines[0], "\t" + root + "/alpha.sty\tAlpha\tfast");
    EXPECT_EQ(lines[1], "Bossa\t" + root + "/gamma.sty\tGAMMA\t");
    EXPECT_EQ(lines[2], "Jazz Swing\t" + root + "/Jazz/More/zzswing.sty\tZoot Swing\tmedium");
    EXPECT_EQ(lines[3], "Other\t" + root + "/beta.sty\tBETA\t");

    // A folder that does not exist gives false and an error text.
    EXPECT_FALSE(BuildBiabStyleList((root + "/absent").toStdString(), count, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace CX::propdlg
