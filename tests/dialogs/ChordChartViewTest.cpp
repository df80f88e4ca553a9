// The chord chart: its first rich text, the font-size steps, saving by
// extension, and printing one page of several.
#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>

#include "app/dialogs/ChordChartView.h"

namespace CX {
namespace {

// One entry with chords and words, one with words only and one with neither. The empty one adds no
// line to the chart but still counts as an entry.
std::vector<KE::SChordChartLine> ChartTestLines() {
    return {{1, "C  G", "Hello world"}, {1, "", "la la"}, {1, "", ""}};
}

// Counts "/Type /Page" only where a line end, a space, a slash or ">" follows, so that the "/Type
// /Pages" nodes of the page tree are not taken for pages.
int ChartTestPdfPages(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page/") +
               pdf.count("/Type /Page>"));
}

TEST(ChordChartViewTest, FirstTextAndEntries) {
    // Rich text gives sizes in half points, so a 12 point body is \fs24 and a 10 point one \fs20.
    // The title stays at \fs36 in both cases.
    EXPECT_EQ(CChordChartView::BuildChartText("My Song", ChartTestLines(), 12),
              "{\\rtf1\\ansi\\b \\fs36My Song\\line \\line \\fs24\\b0C  G\\line Hello world\\line la la\\line ");
    // The title's special characters are escaped.
    EXPECT_EQ(CChordChartView::BuildChartText("A {b}\\", {}, 10),
              "{\\rtf1\\ansi\\b \\fs36A \\{b\\}\\\\\\line \\line \\fs20\\b0");
    CChordChartView view(QStringLiteral("My Song"), ChartTestLines(), 12);
    EXPECT_EQ(view.windowTitle(), "ChordChart (My Song)");
    // Three entries, the empty one included, times two.
    EXPECT_EQ(view.EntryCountTimesTwo(), 6);
    // The editor keeps the \line breaks as line separator characters, so they are turned into
    // newlines before comparing.
    EXPECT_EQ(view.Editor()->toPlainText().replace(QChar::LineSeparator, '\n'),
              "My Song\n\nC  G\nHello world\nla la\n");
}

TEST(ChordChartViewTest, FontSizeSteps) {
    // Twips are twentieths of a point, so 240 is 12 points and steps up to 320, or 16. A size
    // between two steps goes to the next one in the direction asked, as 260 goes down to 240; 140
    // is the smallest and stays.
    struct SCase {
        int twips;
        bool increase;
        int expected;
    } cases[] = {{240, true, 320},  {200, true, 220},  {260, false, 240},
                 {400, false, 320}, {140, false, 140}, {160, false, 140}};
    for (const SCase& c : cases)
        EXPECT_EQ(CChordChartView::StepFontSize(c.twips, c.increase), c.expected) << c.twips << " " << c.increase;

    CChordChartView view(QStringLiteral("T"), ChartTestLines(), 12);
    QTextCursor cursor = view.Editor()->textCursor();
    cursor.movePosition(QTextCursor::End);
    // Selects the last line break and the two letters before it, so the size and weight changes
    // below apply to these alone.
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, 3);
    view.Editor()->setTextCursor(cursor);
    view.ChangeFontSize(true);
    // A second cursor, put before the last line break, reads the format of the letter to its left.
    // It reads from the document each time, so it sees the bold set later without being moved.
    QTextCursor last(view.Editor()->document());
    last.movePosition(QTextCursor::End);
    last.movePosition(QTextCursor::PreviousCharacter);
    EXPECT_DOUBLE_EQ(last.charFormat().fontPointSize(), 16.0);
    view.ToggleBold();
    EXPECT_EQ(last.charFormat().fontWeight(), QFont::Bold);
}

TEST(ChordChartViewTest, SavesRichTextOnlyForLowerCaseRtf) {
    QTemporaryDir dir;
    CChordChartView view(QStringLiteral("Caf\u00e9 {1}"), ChartTestLines(), 12);
    QString error;
    ASSERT_TRUE(view.SaveTo(dir.path() + "/chart.rtf", error)) << error.toStdString();
    // The extension is compared with its case, so this one is saved as plain UTF-8 text.
    ASSERT_TRUE(view.SaveTo(dir.path() + "/chart.RTF", error));
    QFile rich(dir.path() + "/chart.rtf");
    ASSERT_TRUE(rich.open(QIODevice::ReadOnly));
    const QByteArray rtf = rich.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.trimmed().endsWith("}"));
    EXPECT_TRUE(rtf.contains("Caf\\u233?"));
    EXPECT_TRUE(rtf.contains("\\{1\\}"));
    EXPECT_TRUE(rtf.contains("Hello world\\line "));
    QFile plain(dir.path() + "/chart.RTF");
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(plain.readAll()), QString::fromUtf8("Caf\u00e9 {1}\n\nC  G\nHello world\nla la\n"));
    // The folder does not exist, so saving has to return false and give a reason.
    EXPECT_FALSE(view.SaveTo(dir.path() + "/missing/chart.rtf", error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ChordChartViewTest, PrintsOnePageOfSeveral) {
    std::vector<KE::SChordChartLine> lines;
    // Each entry gives a line of chords and one of words, so 80 entries make 160 lines under the
    // title, enough for at least three pages at 14 points.
    for (int i = 0; i < 80; ++i) lines.push_back({1, "C  F  G  C", "line " + std::to_string(i)});
    CChordChartView view(QStringLiteral("Long"), lines, 14);
    QTemporaryDir dir;
    QPrinter all;
    all.setOutputFormat(QPrinter::PdfFormat);
    all.setOutputFileName(dir.path() + "/all.pdf");
    view.PrintTo(all);
    const int pages = ChartTestPdfPages(dir.path() + "/all.pdf");
    ASSERT_GE(pages, 3);
    QPrinter one;
    one.setOutputFormat(QPrinter::PdfFormat);
    one.setOutputFileName(dir.path() + "/two.pdf");
    // The range takes effect through both calls: PageRange switches it on and 2 to 2, both
    // included, leaves one page.
    one.setPrintRange(QPrinter::PageRange);
    one.setFromTo(2, 2);
    view.PrintTo(one);
    EXPECT_EQ(ChartTestPdfPages(dir.path() + "/two.pdf"), 1);
}

}  // namespace
}  // namespace CX
