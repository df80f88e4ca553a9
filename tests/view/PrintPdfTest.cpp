// Printing to PDF read back with poppler: the pages chosen, and each printed
// page the page that page view draws.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "PrintTestView.h"
#include "app/view/PrintController.h"
#include "app/view/PrintPageRange.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "tests/GoldenImage.h"
#include "undo/UndoManager.h"

namespace CX {
namespace {

constexpr int kDpi = 72;

bool havePoppler() {
    return !QStandardPaths::findExecutable("pdfinfo").isEmpty() &&
           !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
           !QStandardPaths::findExecutable("pdftoppm").isEmpty();
}

int pdfPageCount(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished();
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

std::vector<QImage> pdfPages(const QString& pdf, const QString& folder) {
    QProcess p;
    p.start("pdftoppm", {"-r", QString::number(kDpi), "-gray", "-png", pdf, folder + "/page"});
    p.waitForFinished();
    std::vector<QImage> pages;
    QDir dir(folder);
    for (const QString& name : dir.entryList({"page*.png"}, QDir::Files, QDir::Name))
        pages.push_back(QImage(dir.filePath(name)).convertToFormat(QImage::Format_Grayscale8));
    return pages;
}

// Page view's drawing of a page at the same resolution as the PDF read back.
QImage drawnPage(test::CPrintTestView& view, int index, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    view.DrawPrintedPage(index, painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image.convertToFormat(QImage::Format_Grayscale8);
}

QString pdfText(const QString& pdf, int page) {
    QProcess p;
    p.start("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PrintPdf : public ::testing::Test {
protected:
    void SetUp() override {
        if (!havePoppler()) GTEST_SKIP() << "poppler's pdfinfo and pdftoppm are not installed";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_NE(m_view.PrintScore(), nullptr);
        ASSERT_GE(m_view.PrintScore()->GetPageCount(), 5);
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setResolution(kDpi * 4);
        // The text of every page of the whole score, page by page.
        const QString all = print(0, 0, kAllPages, "all.pdf");
        for (int page = 1; page <= 5; ++page) m_allText.push_back(pdfText(all, page));
        ASSERT_NE(m_allText[0], m_allText[1]);
    }

    // Prints with the dialog answering `choice` over `from`..`to`.
    QString print(int from, int to, int choice, const QString& name) {
        CPrintController printer(m_view);
        const QString pdf = m_dir.filePath(name);
        m_printer.setOutputFileName(pdf);
        printer.SetPrinter(&m_printer);
        printer.SetDialogHook([&](QPrinter&, CPrintController::SPrintRequest& r) {
            r.fromPage = from;
            r.toPage = to;
            r.choice = choice;
            return true;
        });
        EXPECT_TRUE(printer.PrintAllPages());
        m_printed = printer.PrintedPages();
        return pdf;
    }

    QTemporaryDir m_dir;
    test::CPrintTestView m_view{KE_TEST_DATA_DIR "/long_times.mid"};
    QPrinter m_printer{QPrinter::HighResolution};
    std::vector<int> m_printed;
    std::vector<QString> m_allText;
};

TEST_F(PrintPdf, OddAndEvenPagesAreTheOnesPageViewDraws) {
    struct Case {
        int choice;
        std::vector<int> pages;
    };
    for (const Case& c : {Case{kOddPages, {1, 3, 5}}, Case{kEvenPages, {2, 4}}}) {
        const QString pdf = print(1, 5, c.choice, QString("choice%1.pdf").arg(c.choice));
        EXPECT_EQ(m_printed, c.pages);
        ASSERT_EQ(pdfPageCount(pdf), int(c.pages.size()));
        const QString folder = m_dir.filePath(QString("png%1").arg(c.choice));
        QDir().mkpath(folder);
        const std::vector<QImage> read = pdfPages(pdf, folder);
        ASSERT_EQ(read.size(), c.pages.size());
        // Each printed page reads as that page of the whole score, and looks
        // as page view draws it.
        for (size_t k = 0; k < read.size(); ++k) {
            EXPECT_EQ(pdfText(pdf, int(k) + 1), m_allText[size_t(c.pages[k] - 1)]) << "printed page " << k + 1;
            const QImage drawn = drawnPage(m_view, c.pages[k] - 1, read[k].size());
            // Poppler and Qt rasterise hairlines differently; at a third of
            // the size only a moved or missing symbol stands out. The title
            // band is left out: Poppler sets large text by the font's own
            // widths, the screen by hinted ones, a few percent apart; its
            // words are compared as text above.
            const QSize small = read[k].size() / 3;
            const QRect music(0, read[k].height() / 10, read[k].width(), read[k].height() - read[k].height() / 10);
            const KE::test::SGoldenDifference d = KE::test::CompareGolden(
                read[k].copy(music).scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                drawn.copy(music).scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            EXPECT_LE(d.worstTile, 6) << "printed page " << k + 1;
        }
    }
}

TEST_F(PrintPdf, WindowViewIsPagedForPrintingAndComesBack) {
    m_view.m_pageView = false;
    m_view.m_shownMeasure = 7;
    print(0, 0, kAllPages, "window.pdf");
    EXPECT_EQ(m_printed, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(m_view.m_switches, (std::vector<bool>{true, false}));
    EXPECT_FALSE(m_view.IsPageView());
    EXPECT_EQ(m_view.ShownFirstMeasure(), 7);
}

TEST_F(PrintPdf, CancelledDialogPrintsNothing) {
    CPrintController printer(m_view);
    m_printer.setOutputFileName(m_dir.filePath("none.pdf"));
    printer.SetPrinter(&m_printer);
    printer.SetDialogHook([](QPrinter&, CPrintController::SPrintRequest&) { return false; });
    EXPECT_FALSE(printer.PrintAllPages());
    EXPECT_TRUE(printer.PrintedPages().empty());
    EXPECT_FALSE(QFile::exists(m_dir.filePath("none.pdf")));
}

TEST_F(PrintPdf, PrintPartsShowsOneDialogAndLeavesTheSongOnItsPart) {
    KE::CSong* song = m_view.PrintSong();
    KE::CListStaffArrangement* list = song->GetPartList();
    KE::CTrack* track = song->GetTrackList()->GetHead();
    ASSERT_NE(track, nullptr);
    while (list->GetCount() < 3) list->CreatePartForTrack(nullptr, track);
    KE::CStaffArrangement* shown = song->GetCurrentStaffArrangement();
    const KE::CUndoTransaction* newestBefore = song->GetUndoManager()->GetNewestTransaction();

    CPrintController printer(m_view);
    m_printer.setOutputFileName(m_dir.filePath("parts.pdf"));
    printer.SetPrinter(&m_printer);
    printer.SetPartsHook([](const std::vector<QString>& names) {
        EXPECT_EQ(names.size(), 3u);
        return std::vector<int>{0, 1, 2};
    });
    int dialogs = 0;
    printer.SetDialogHook([&](QPrinter&, CPrintController::SPrintRequest&) { return ++dialogs, true; });
    EXPECT_EQ(printer.PrintParts(), 3);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(song->GetCurrentStaffArrangement(), shown);
    EXPECT_EQ(song->GetUndoManager()->GetNewestTransaction(), newestBefore);
    // Every part was laid out for its print, and the shown one last.
    ASSERT_GE(m_view.m_layoutParts.size(), 4u);
    EXPECT_EQ(m_view.m_layoutParts.back(), shown);
}

}  // namespace
}  // namespace CX
