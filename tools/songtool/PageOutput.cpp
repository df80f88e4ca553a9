#include "tools/songtool/PageOutput.h"

#include <malloc.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/AtomicFile.h"
#include "scrivel/draw/SvgPageWriter.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/EngraveLayoutHooks.h"
#include "scrivel/engravedraw/WaitingRests.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/EngravingPass.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/SystemStaves.h"
#include "scrivel/musicxml/MusicXmlFile.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/SlurEdits.h"

namespace songtool {

namespace {

// Every page is laid out at printer resolution, whatever it is drawn at: the
// staff space is rounded to whole device pixels, so a layout measured at the
// output's resolution would break systems differently in a 100-dpi image than
// in the PDF. Vector pages are drawn at this resolution too.
constexpr long kVectorDpi = 1200;

// Staff measures the pass engraves and draws at a time (about 2.5 MB of
// results when each holds a rest).
constexpr size_t kSliceStaffMeasures = 8192;

// Qt's font engines need a GUI application; without a display it runs offscreen.
// A command-line tool speaks for itself: Qt's notes on its environment (no
// runtime folder under cron or sudo, a painter on a failed device) would only
// bury the tool's own message. Critical and fatal ones still get through.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    qInstallMessageHandler(quietQtMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "songtool";
    static char* argv[] = {name, nullptr};
    // Lives for the process: tearing it down after main would race Qt's own globals.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

std::string extensionOf(const std::string& path, size_t* dotAt = nullptr) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    if (dotAt) *dotAt = dot;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// `dir/out.png` page 3 -> `dir/out-3.png`.
std::string numbered(const std::string& path, long page) {
    size_t dot = path.size();
    extensionOf(path, &dot);
    return path.substr(0, dot) + "-" + std::to_string(page) + path.substr(dot);
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The road's engraving, timed apart from the layout that runs it.
class CTimedEngravingPass : public KE::CEngravingPass {
public:
    explicit CTimedEngravingPass(const KE::SEngravingPassOptions& options) : m_pass(options) {}
    void EngraveMeasures(KE::CSong& song, KE::CScore& score, KE::CLayoutDC& dc) override {
        const Clock::time_point start = Clock::now();
        m_pass.EngraveMeasures(song, score, dc);
        m_ms += millisecondsSince(start);
    }
    double Milliseconds() const { return m_ms; }
    void LeaveRestsWaiting(KE::CWaitingRests* waiting) { m_pass.LeaveRestsWaiting(waiting); }

private:
    KE::CDrawnEngravingPass m_pass;
    double m_ms = 0;
};

// The song's current part engraved and laid out onto pages of its paper.
KE::CEngineResult layOut(KE::CSong& song, KE::CScore& score, long dpi, std::unique_ptr<KE::COndrelDC>* keep = nullptr,
                         PageOutputTimes* times = nullptr, bool keepBlankMeasuresAsState = false) {
    const Clock::time_point start = Clock::now();
    KE::CStaffArrangement* part = song.GetCurrentStaffArrangement();
    if (!part) return KE::CEngineResult::Failure(KE::kPageOutputError, "the song has no part to lay out");
    auto dc = KE::CreateMeasuringContext(dpi);
    // The export measures with a context like the layout's.
    if (keep) *keep = KE::CreateMeasuringContext(dpi);
    const KE::CSize size = KE::GetLogicalPageSize(part->GetPageOptions(), *dc);
    score.SetPageSize(size.cx, size.cy);
    KE::CRepaginationRequest request;
    request.pageWidth = size.cx;
    request.pageHeight = size.cy;
    // The one place the road engraves.
    KE::SEngravingPassOptions passOptions;
    // The pass goes with this call: what it decided for a measure is dropped
    // once drawn, so that a song of many staves holds a few measures' worth.
    passOptions.sliceStaffMeasures = kSliceStaffMeasures;
    passOptions.keepBlankMeasuresAsState = keepBlankMeasuresAsState;
    CTimedEngravingPass pass(passOptions);
    // Clefs, keys, barlines and page texts come from the symbols' hooks,
    // beams and ties from the engraved layer's, with the rests the pass left
    // waiting (all three live until the layout is done, below).
    KE::CWaitingRests waiting;
    pass.LeaveRestsWaiting(&waiting);
    KE::CEngraveLayoutHooks hooks(&waiting);
    request.hooks = &hooks;
    KE::EngraveAndRepaginate(song, score, std::move(dc), request, &pass);
    score.WaitForLayout();
    if (auto failure = KE::TakeLayoutFailure(score)) return KE::CEngineResult::FromException(*failure);
    if (score.GetPageCount() == 0) return KE::CEngineResult::Failure(KE::kPageOutputError, "the layout made no pages");
    // Slurs of old files are fitted to the laid-out notes here, on this
    // thread, once the worker is done.
    auto fitting = KE::CreateMeasuringContext(dpi);
    KE::FitSlursOfOldFile(score, fitting.get());
    if (times) {
        times->engraveMs = pass.Milliseconds();
        times->layOutMs = millisecondsSince(start) - pass.Milliseconds();
    }
    return KE::CEngineResult::Success();
}

// A staff that reaches past the paper's bottom even on a page of its own (a
// system too tall for a page goes on over the next pages): say which, rather
// than cut it off without a word.
KE::CEngineResult checkStavesFit(KE::CScore& score) {
    std::vector<std::pair<const KE::CStaffDescription*, std::string>> left;  // in staff order
    // Each staff once, by its number in the first system that cuts it.
    auto leaveOut = [&](const KE::CStaffDescription* description, size_t number) {
        if (std::any_of(left.begin(), left.end(), [&](const auto& l) { return l.first == description; })) return;
        const KE::CTrack* track = description ? description->GetTrack() : nullptr;
        left.emplace_back(description, "staff " + std::to_string(number) + " (\"" +
                                           (track ? track->GetName() : std::string()) + "\")");
    };
    // Numbered by their place among the part's staves: a system keeps none it hides.
    std::unordered_map<const KE::CStaffDescription*, size_t> numbers;
    const auto numberOf = [&](const KE::CSystem& system, const KE::CStaffDescription* description) {
        if (numbers.empty()) {
            const KE::CShownStaffList shown = KE::ShownStaffDescriptions(system.GetPart());
            for (size_t k = 0; k < shown.size(); ++k) numbers.emplace(shown[k], k + 1);
        }
        const auto found = numbers.find(description);
        return found == numbers.end() ? size_t(0) : found->second;
    };
    for (long i = 0; i < score.GetPageCount(); ++i) {
        auto* page = static_cast<KE::CPage*>(score.GetPage(i));
        for (KE::CSystem* system : page->GetSystems())
            for (const KE::CStaff* staff : system->GetStaves()) {
                // On the page that shows its piece of the system.
                long top = staff->GetAbsoluteTop();
                if (const long piece = system->GetPagePieceOf(staff); piece > 0)
                    if (const auto* shown = dynamic_cast<const KE::CPage*>(score.GetPage(i + piece)))
                        top += shown->GetContentRect().top - page->GetContentRect().top -
                               system->GetPagePieces()[size_t(piece)].shift;
                if (top + staff->GetExtentBelow() > score.GetPageHeight())
                    leaveOut(staff->GetStaffDescription(), numberOf(*system, staff->GetStaffDescription()));
            }
    }
    if (left.empty()) return KE::CEngineResult::Success();
    std::string list;
    for (size_t i = 0; i < left.size() && i < 5; ++i) list += (i ? ", " : "") + left[i].second;
    if (left.size() > 5) list += " and " + std::to_string(left.size() - 5) + " more";
    return KE::CEngineResult::Warning(
        KE::kPageOutputError, std::to_string(left.size()) + " staves reach past the bottom of the page: " + list);
}

QPageLayout paperLayout(const KE::CPageOptions& options) {
    double w = 0, h = 0;
    KE::GetPaperInches(options, w, h);
    // The layout puts the part's margins inside the page, so the device page
    // is the whole paper.
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Inch, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

QByteArray pdfBytes(KE::CScore& score, const KE::CPageOptions& options, const std::string& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(int(kVectorDpi));
        pdf.setPageLayout(paperLayout(options));
        pdf.setCreator("songtool");
        pdf.setTitle(QString::fromStdString(title));
        KE::DrawPages(score, pdf);
    }
    return bytes;
}

// Each glyph's outline is written once per page and used where it recurs.
QByteArray svgBytes(KE::CScore& score, long page, const KE::CPageOptions& options) {
    double w = 0, h = 0;
    KE::GetPaperInches(options, w, h);
    const QSize pixels(int(std::lround(w * kVectorDpi)), int(std::lround(h * kVectorDpi)));
    KE::CSvgPageWriter svg(pixels, int(kVectorDpi));
    QPainter painter;
    if (!painter.begin(&svg))
        KE::RaiseEngineError(KE::kPageOutputError, "The pages could not be drawn on the output device.", "");
    KE::DrawPage(score, page, painter, pixels.width(), pixels.height(), KE::CPageDrawingOptions{80, 64, false});
    painter.end();
    const std::string& document = svg.Document();
    return QByteArray(document.data(), qsizetype(document.size()));
}

// An opaque page of grays only, as 8-bit gray pixels of the same values (a
// quarter of the bytes to encode); a null image when any pixel has a colour.
QImage grayCopy(const QImage& page) {
    if (page.format() != QImage::Format_ARGB32_Premultiplied) return {};
    QImage gray(page.size(), QImage::Format_Grayscale8);
    if (gray.isNull()) return {};
    const int width = page.width(), height = page.height();
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        uchar* out = gray.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const QRgb p = in[x];
            const int v = qRed(p);
            if (qAlpha(p) != 255 || qGreen(p) != v || qBlue(p) != v) return {};
            out[x] = uchar(v);
        }
    }
    gray.setDotsPerMeterX(page.dotsPerMeterX());
    gray.setDotsPerMeterY(page.dotsPerMeterY());
    return gray;
}

QByteArray pngBytes(KE::CScore& score, long page, const KE::CPageOptions& options, long dpi, const std::string& file) {
    // The paper at that resolution; the page drawing scales the layout's
    // logical page onto it.
    double w = 0, h = 0;
    KE::GetPaperInches(options, w, h);
    QImage image(std::max(1, int(std::lround(w * dpi))), std::max(1, int(std::lround(h * dpi))),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        KE::RaiseEngineError(KE::kPageOutputError, file + ": the page image of " +
                                                       std::to_string(std::lround(w * dpi)) + " x " +
                                                       std::to_string(std::lround(h * dpi)) +
                                                       " pixels could not be allocated; try a lower --dpi.");
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        KE::DrawPage(score, page, painter, image.width(), image.height());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QImage gray = grayCopy(image);
    if (!(gray.isNull() ? image : gray).save(&buffer, "PNG"))
        KE::RaiseEngineError(KE::kPageOutputError, "The page could not be encoded as PNG.", "");
    return bytes;
}

}  // namespace

namespace {

KE::CEngineResult writePages(KE::CSong& song, const std::string& path, PageFormat format,
                             const PageOutputOptions& options) {
    // Every page is made before any file is written, so a drawing failure leaves nothing.
    std::vector<std::pair<std::string, QByteArray>> files;
    KE::CEngineResult fit;
    {
        auto owned = std::make_unique<KE::CScore>(&song, nullptr);
        KE::CScore& score = *owned;
        KE::CEngineResult laidOut = layOut(song, score, kVectorDpi, nullptr, options.times,
                                           options.keepBlankMeasuresAsState);
        if (!laidOut) laidOut.message = path + ": " + laidOut.message;
        if (!laidOut) return laidOut;
        const Clock::time_point drawStart = Clock::now();
        // The pass's results and the layout's scratch are freed by now: their
        // pages go back to the system before drawing takes more.
        ::malloc_trim(0);
        fit = checkStavesFit(score);
        const KE::CPageOptions& pageOptions = song.GetCurrentStaffArrangement()->GetPageOptions();
        const long count = score.GetPageCount();
        if (format == PageFormat::pdf) {
            size_t slash = path.find_last_of('/');
            files.emplace_back(
                path, pdfBytes(score, pageOptions, slash == std::string::npos ? path : path.substr(slash + 1)));
        } else {
            for (long i = 0; i < count; ++i) {
                const std::string file = numbered(path, i + 1);
                files.emplace_back(file, format == PageFormat::svg
                                             ? svgBytes(score, i, pageOptions)
                                             : pngBytes(score, i, pageOptions, options.dpi, file));
            }
        }
        if (options.times) {
            options.times->drawMs = millisecondsSince(drawStart);
            options.times->pages = count;
        }
        // Drawn whole, its layout worker joined: nothing of it runs on.
        if (options.leftToExit) (void)owned.release();
    }
    const Clock::time_point writeStart = Clock::now();
    // A set of pages is whole or absent: no old page is replaced unless every new one is written.
    std::vector<std::pair<std::string, std::string_view>> views;
    for (const auto& [name, bytes] : files)
        views.emplace_back(name, std::string_view(bytes.constData(), size_t(bytes.size())));
    std::string error;
    if (!CAtomicFile::WriteSet(views, &error)) return KE::CEngineResult::Failure(KE::kFileWriteError, error);
    if (options.times) {
        options.times->writeMs = millisecondsSince(writeStart);
        options.times->bytes = 0;
        for (const auto& view : views) options.times->bytes += view.second.size();
    }
    return fit;
}

}  // namespace

KE::CEngineResult WriteMusicXml(KE::CSong& song, const std::string& path) {
    EnsureGuiApplication();
    try {
        KE::CScore score(&song, nullptr);
        std::unique_ptr<KE::COndrelDC> dc;
        KE::CEngineResult laidOut = layOut(song, score, kVectorDpi, &dc);
        if (!laidOut) return laidOut;
        return KE::SaveScoreAsMusicXml(score, dc.get(), path);
    } catch (...) {
        return KE::CEngineResult::FromCurrentException(path.c_str(), KE::kPageOutputError,
                                                       "The MusicXML file could not be written.");
    }
}

KE::CEngineResult WritePages(KE::CSong& song, const std::string& path, PageFormat format,
                             const PageOutputOptions& options) {
    EnsureGuiApplication();
    try {
        return writePages(song, path, format, options);
    } catch (...) {
        return KE::CEngineResult::FromCurrentException(path.c_str(), KE::kPageOutputError,
                                                       "The pages could not be drawn.");
    }
}

}  // namespace songtool
