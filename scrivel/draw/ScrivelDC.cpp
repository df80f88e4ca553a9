/*
 * Draws music glyphs, rectangles, lines and paths through a QPainter, and supplies the
 * measurements that place them. A context gets its metrics at construction from a shared, locked
 * list of prototypes, or measures them and adds them there. Most drawing is queued in device
 * coordinates as a batch of one colour, and FlushPending paints it; a thread has at most one
 * context holding output back, and direct painting flushes that one first to keep the order. The
 * painter's transform is put back when the context ends or lets go of the painter.
 */
#include "scrivel/draw/ScrivelDC.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QVarLengthArray>

#include "scrivel/draw/DeviceFontCache.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/foundation/OndrelException.h"

namespace KE {

namespace {

// Everything the measurements are looked up by: contexts equal in all four values share one
// prototype, and a change in any of them means measuring again.
struct CPrototypeKey {
    LONG fontSize;
    LONG zoom;
    LONG resolutionX;
    LONG resolutionY;
    bool operator==(const CPrototypeKey&) const = default;
};

// One measured key. Contexts copy the metrics but share the cue measurement through its pointer,
// so that outlives the removal of the prototype from the list.
struct CPrototype {
    CPrototypeKey key;
    CMusicMetrics metrics;
    std::shared_ptr<const CCueMetrics> cue;  // the cue size, once a context of the key asked for it
};

// The re-pagination worker makes contexts while the UI thread paints, so the
// list is guarded. Newest first, as a context of a new key is the likeliest
// next one.
// The list outlives the static destructors: the font engines behind its
// raw fonts must not be torn down after Qt's own statics.
std::mutex g_prototypeLock;
std::vector<std::shared_ptr<CPrototype>>& g_prototypes = *new std::vector<std::shared_ptr<CPrototype>>;

// The negative character height of size/10 points at zoom/64 on the device.
LONG MusicFontHeight(LONG zoom, LONG fontSize, LONG resolutionY) {
    // The divisor is 64 (zoom) * 10 (tenths of a point) * 72 (points per inch), negated. Zoom 64,
    // size 240 and 96 dpi give 1474560 / -46080 = -32, so 24 points are 32 pixels. The product is
    // taken in 64 bits because it can pass the range of 32, and the division drops the fraction.
    return LONG(std::int64_t(zoom) * fontSize * resolutionY / -46080);
}

// PDF writers (and printers, which write PDF here) embed a font only when its
// font engine comes from the font database.
bool WritesPdf(const QPainter* painter) {
    // No painter, or one without an engine, counts as not writing a PDF.
    const QPaintEngine* engine = painter ? painter->paintEngine() : nullptr;
    return engine && engine->type() == QPaintEngine::Pdf;
}

// Rectangles that continue one another along a row, a staff line drawn
// measure by measure above all, joined into one: a PDF fills a batch as one
// area, so the page shows the same while its stream (and the compression of
// it) is shorter by a third. Only exact continuations join.
void JoinRowRuns(std::vector<QRect>& rects) {
    // Also keeps an empty list empty, since the resize at the end would otherwise leave it with
    // one rectangle.
    if (rects.size() < 2) return;
    // Rectangles of the same row and height become neighbours, ordered from left to right, so a
    // single pass that compares each one with the last kept finds the continuations.
    std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) {
        if (a.y() != b.y()) return a.y() < b.y();
        if (a.height() != b.height()) return a.height() < b.height();
        return a.x() < b.x();
    });
    // The index of the last kept rectangle; the list is compacted in place. With x 0 width 50, x
    // 50 width 30 and x 81 width 5 in one row, the first two become x 0 width 80, and the third
    // stays apart because 81 is not 80.
    size_t out = 0;
    for (size_t i = 1; i < rects.size(); ++i) {
        QRect& last = rects[out];
        const QRect& r = rects[i];
        if (r.y() == last.y() && r.height() == last.height() && r.x() == last.x() + last.width())
            last.setWidth(last.width() + r.width());
        else
            rects[++out] = r;
    }
    rects.resize(out + 1);
}

// The context of this thread whose output is held back; one at a time, so
// that contexts sharing a painter draw in the order they were asked to.
thread_local CScrivelDC* t_holdingBack = nullptr;

// Printers and PDF writers are paged devices: both print.
bool IsPrinterDevice(const QPaintDevice* device) {
    return device && (device->devType() == QInternal::Printer || dynamic_cast<const QPagedPaintDevice*>(device));
}

}  // namespace

CScrivelDC::CScrivelDC(QPainter* painter, const COptions& options) {
    QPaintDevice* device = painter ? painter->device() : nullptr;
    // The resolution is part of the prototype key, so it has to be known before Init looks the
    // metrics up. Without a device 96 dpi is used.
    m_resolutionX = device ? device->logicalDpiX() : 96;
    m_resolutionY = device ? device->logicalDpiY() : 96;
    m_printing = IsPrinterDevice(device);
    Init(options);
    // Owned and saved only once the font is had: a failed construction leaves
    // the caller's painter as it was.
    m_painter = painter;
    m_ownsPainter = options.ownsPainter;
    m_writesPdf = WritesPdf(painter);
    if (m_painter) {
        // Taken before any mapping is set: ApplyMapping builds on this transform, and the
        // destructor and Detach return to it.
        m_baseTransform = m_painter->worldTransform();
        if (options.saveState) {
            m_painter->save();
            m_savedState = true;
        }
    }
}

// A context without a painter, for measuring. A resolution of zero or less becomes 96.
CScrivelDC::CScrivelDC(LONG resolutionX, LONG resolutionY, const COptions& options) {
    m_resolutionX = resolutionX > 0 ? resolutionX : 96;
    m_resolutionY = resolutionY > 0 ? resolutionY : 96;
    Init(options);
}

// Size and zoom are stored first, because the lookup reads them from the members.
void CScrivelDC::Init(const COptions& options) {
    m_fontSize = options.fontSize;
    m_zoom = options.zoom;
    m_origin = options.origin;
    CopyFromPrototypeOrMeasure();
}

CScrivelDC::~CScrivelDC() {
    // Queued output has to be painted while the painter still exists and before its state is
    // restored.
    FlushPending();
    if (t_holdingBack == this) t_holdingBack = nullptr;
    if (m_painter) {
        // Restoring the saved state brings the old transform back with it; only a painter that was
        // not saved needs the transform set by hand, and only if a mapping was applied.
        if (m_savedState)
            RestoreSavedState();
        else if (m_painterMapping != EMapping::None)
            m_painter->setWorldTransform(m_baseTransform);
        if (m_ownsPainter) delete m_painter;
    }
}

void CScrivelDC::CopyFromPrototypeOrMeasure() {
    m_fontHeight = MusicFontHeight(m_zoom, m_fontSize, m_resolutionY);
    const CPrototypeKey key{m_fontSize, m_zoom, m_resolutionX, m_resolutionY};
    {
        std::lock_guard<std::mutex> lock(g_prototypeLock);
        for (const auto& p : g_prototypes)
            if (p->key == key) {
                // The metrics are copied, so SelectCueFont can shrink the stem thickness and half
                // space of this context without changing the prototype.
                m_m = p->metrics;
                m_cueMetrics = p->cue;
                m_ascent = m_m.ascent;
                m_ascentLogical = m_m.ascentLogical;
                return;
            }
    }
    // Measured outside the lock: a slow first context must not hold up the
    // contexts of other keys. Two threads may measure the same key; the first
    // to finish becomes the prototype.
    const std::shared_ptr<const CMusicFont> face = CMusicFont::Get();
    CMusicMetrics metrics = ComputeMusicMetrics(MeasureGlyphTable(face, m_fontHeight), m_resolutionX, m_resolutionY);
    std::lock_guard<std::mutex> lock(g_prototypeLock);
    // Looked up again, as another thread may have added the key during the measuring. If it did,
    // its metrics are taken and the ones just computed are dropped, so a key is in the list only
    // once.
    auto found = std::find_if(g_prototypes.begin(), g_prototypes.end(), [&](const auto& p) { return p->key == key; });
    if (found == g_prototypes.end()) {
        auto p = std::make_shared<CPrototype>();
        p->key = key;
        p->metrics = std::move(metrics);
        g_prototypes.insert(g_prototypes.begin(), p);
        found = g_prototypes.begin();
    }
    m_m = (*found)->metrics;
    m_cueMetrics = (*found)->cue;
    m_ascent = m_m.ascent;
    m_ascentLogical = m_m.ascentLogical;
}

// Living contexts keep working, as they hold their own copy of the metrics and a share of the cue
// measurement; later contexts measure afresh.
void CScrivelDC::ReleasePrototypes() {
    std::lock_guard<std::mutex> lock(g_prototypeLock);
    g_prototypes.clear();
}

int CScrivelDC::GetPrototypeCount() {
    std::lock_guard<std::mutex> lock(g_prototypeLock);
    return int(g_prototypes.size());
}

// Looks in this context first, then in the prototype, and measures only when neither has the cue
// size. The reference stays valid through m_cueMetrics, which keeps the measurement alive.
const CCueMetrics& CScrivelDC::CueMetrics() {
    if (m_cueMetrics) return *m_cueMetrics;
    const CPrototypeKey key{m_fontSize, m_zoom, m_resolutionX, m_resolutionY};
    {
        std::lock_guard<std::mutex> lock(g_prototypeLock);
        for (const auto& p : g_prototypes)
            if (p->key == key && p->cue) {
                m_cueMetrics = p->cue;
                return *m_cueMetrics;
            }
    }
    // The cue size is 60 percent of the normal one, rounded down: 240 becomes 144.
    const LONG cueSize = m_fontSize * 60 / 100;
    auto cue = std::make_shared<CCueMetrics>();
    cue->table = MeasureGlyphTable(m_m.normal->face, MusicFontHeight(m_zoom, cueSize, m_resolutionY));
    const CGlyphTable& t = *cue->table;
    const CGlyphTable& n = *m_m.normal;
    for (size_t c = 0; c < 256; ++c) {
        const CRect& d = t.boxes[c];
        CRect l(DevToLogX(d.left), DevToLogY(d.top), DevToLogX(d.right), DevToLogY(d.bottom));
        // A box that is empty or collapses in the conversion still gets one logical unit each way.
        if (l.right <= l.left) l.right = l.left + 1;
        if (l.bottom <= l.top) l.bottom = l.top + 1;
        cue->boxes[c] = l;
    }
    cue->ascent = t.ascent;
    cue->ascentLogical = DevToLogY(t.ascent);
    // How far the stem attachment moves from the normal head to the cue head: with stemLeft.y 5 in
    // the normal table and 3 in the cue table, the delta is -2.
    cue->leftDelta = CPoint(t.stemLeft.x - n.stemLeft.x, t.stemLeft.y - n.stemLeft.y);
    cue->rightDelta = CPoint(t.stemRight.x - n.stemRight.x, t.stemRight.y - n.stemRight.y);
    cue->leftDeltaLogical = CPoint(DevToLogX(cue->leftDelta.x), DevToLogY(cue->leftDelta.y));
    cue->rightDeltaLogical = CPoint(DevToLogX(cue->rightDelta.x), DevToLogY(cue->rightDelta.y));
    cue->noteheadWidth = t.Width(71);
    // Fills the cue width that StemAttachDeviceX uses for the far side of a head.
    cue->rightAttachX = m_m.noteheadWidth + cue->rightDelta.x;
    cue->rightAttachXLogicalNeg = -DevToLogX(cue->rightAttachX);

    std::lock_guard<std::mutex> lock(g_prototypeLock);
    for (const auto& p : g_prototypes)
        if (p->key == key) {
            // If another thread stored a cue measurement first, that one wins and this one is
            // dropped, so the contexts of a key share one.
            if (!p->cue) p->cue = cue;
            m_cueMetrics = p->cue;
            return *m_cueMetrics;
        }
    // The prototypes were released meanwhile: keep the measurement for this context.
    m_cueMetrics = cue;
    return *m_cueMetrics;
}

QPainter* CScrivelDC::Detach() {
    // Paints what is queued while the painter is still attached; afterwards FlushPending would
    // find no painter and drop it.
    FlushPending();
    QPainter* p = m_painter;
    if (p && m_painterMapping != EMapping::None) p->setWorldTransform(m_baseTransform);
    m_painter = nullptr;
    m_ownsPainter = false;
    m_writesPdf = false;
    m_savedState = false;
    m_painterMapping = EMapping::None;
    return p;
}

void CScrivelDC::Attach(QPainter* painter, bool owns) {
    m_painter = painter;
    m_ownsPainter = owns;
    // The flag depends on the painter and decides both the font and the way rectangles are filled,
    // so it changes along with it.
    m_writesPdf = WritesPdf(painter);
    // Forces the next ApplyMapping to compute its transform anew from the base transform of the
    // new painter.
    m_painterMapping = EMapping::None;
    if (painter) m_baseTransform = painter->worldTransform();
}

void CScrivelDC::DrawHeldBackOutput() {
    if (t_holdingBack) t_holdingBack->FlushPending();
}

// Whoever asks for the painter may draw on it directly, so this thread's queued output, even that
// of another context, is painted first and stays underneath.
QPainter* CScrivelDC::GetPainter() {
    DrawHeldBackOutput();
    return m_painter;
}

void CScrivelDC::RestoreSavedState() {
    // Queued output belongs to the state about to be left, so it is painted before the restore.
    FlushPending();
    if (m_painter && m_savedState) {
        m_painter->restore();
        // The restore also replaced the world transform, so the remembered mapping no longer
        // describes it. A second call restores nothing, as the flag is cleared below.
        m_painterMapping = EMapping::None;
    }
    m_savedState = false;
}

// ---- modes and fonts ----

EDrawMode CScrivelDC::SetDrawMode(EDrawMode mode) {
    const EDrawMode previous = m_drawMode;
    switch (mode) {
    case EDrawMode::Keep:
        break;
    case EDrawMode::MusicText:
        m_mapMode = 1;
        m_fontKind = 1;
        break;
    case EDrawMode::MusicScaled:
        m_mapMode = 7;
        m_fontKind = 1;
        break;
    case EDrawMode::Text:
        // Only the mapping mode changes here and in Scaled; the font kind stays as the mode before
        // left it.
        m_mapMode = 1;
        break;
    case EDrawMode::Scaled:
        m_mapMode = 7;
        break;
    case EDrawMode::SongFont:
        // The font of SelectSongFont is kept, so that restoring this mode
        // never reaches back into the font table.
        if (m_songFontIndex < 0) KE_INTERNAL_ERROR();
        m_mapMode = 7;
        m_fontKind = 2;
        break;
    default:
        KE_INTERNAL_ERROR();
    }
    m_drawMode = mode;
    return previous;
}

EDrawMode CScrivelDC::SelectSongFont(LONG index) {
    // Read before the font is fetched, since the font table changes the mode of this context on
    // the way.
    const EDrawMode previous = m_drawMode;
    // The font table switches modes while it makes the font; the scaled mode
    // is set once it is done.
    m_songFont = GetDeviceFontCache().GetFont(index, *this);
    m_mapMode = 7;
    m_songFontIndex = index;
    // Must follow the assignment of m_songFont, which it measures.
    SetSongFontMetrics();
    m_drawMode = EDrawMode::SongFont;
    m_fontKind = 2;
    return previous;
}

void CScrivelDC::SetSongFontMetrics() {
    const QFontMetrics fm(m_songFont);
    m_songAscent = fm.ascent();
    m_songDescent = fm.descent();
    // A font sized in points reports a pixel size of -1, so its line height stands in. With ascent
    // 30, descent 8 and pixel size 32 the internal leading is 6; it never goes below zero.
    const int em = m_songFont.pixelSize() > 0 ? m_songFont.pixelSize() : fm.height();
    m_songInternalLeading = std::max(0, fm.ascent() + fm.descent() - em);
}

// Returns whether the cue font was already selected, so a nested caller can tell that it is not
// the one to switch back. In that case nothing changes, not even the ascent.
bool CScrivelDC::SelectCueFont(bool adjustAscent) {
    if (m_cue) return true;
    // Fetched before m_cue is set: CurrentTable follows m_cueMetrics without a check whenever
    // m_cue is true.
    const CCueMetrics& cue = CueMetrics();
    m_cue = true;
    if (adjustAscent) {
        m_ascent = cue.ascent;
        m_ascentLogical = cue.ascentLogical;
    }
    // Saved before shrinking, because 60 percent with truncation cannot be undone by arithmetic.
    m_savedStemThickness = m_m.stemThickness;
    m_savedStemThicknessLogical = m_m.stemThicknessLogical;
    m_savedHalfSpace = m_m.halfSpace;
    m_savedHalfSpaceLogical = m_m.halfSpaceLogical;
    // A thickness of 5 becomes 3, and 1 would become 0 but is held at 1 so the stem does not
    // vanish. The logical value is derived from the shrunken device value to keep the two in step.
    m_m.stemThickness = std::max<LONG>(1, m_m.stemThickness * 60 / 100);
    m_m.stemThicknessLogical = DevToLogX(m_m.stemThickness);
    m_m.halfSpace = std::max<LONG>(1, m_m.halfSpace * 60 / 100);
    m_m.halfSpaceLogical = DevToLogY(m_m.halfSpace);
    return false;
}

void CScrivelDC::SelectNormalFont() {
    // Done even when no cue font is selected. SelectCueFont changes m_ascent but not m_m.ascent,
    // so the normal value is still there to copy.
    m_ascent = m_m.ascent;
    m_ascentLogical = m_m.ascentLogical;
    if (!m_cue) return;
    m_cue = false;
    m_m.stemThickness = m_savedStemThickness;
    m_m.stemThicknessLogical = m_savedStemThicknessLogical;
    m_m.halfSpace = m_savedHalfSpace;
    m_m.halfSpaceLogical = m_savedHalfSpaceLogical;
}

void CScrivelDC::DeviceToLogicalRect(CRect& r) const {
    r = CRect(DevToLogX(r.left), DevToLogY(r.top), DevToLogX(r.right), DevToLogY(r.bottom));
    // A rectangle that collapses in the conversion is widened to one logical unit.
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
}

void CScrivelDC::LogicalToDeviceRect(CRect& r) const {
    r = CRect(LogToDevX(r.left), LogToDevY(r.top), LogToDevX(r.right), LogToDevY(r.bottom));
}

// Relies on SelectCueFont having filled m_cueMetrics before it set m_cue.
const CGlyphTable& CScrivelDC::CurrentTable() const { return m_cue ? *m_cueMetrics->table : *m_m.normal; }

QRawFont CScrivelDC::DrawingFont(const CGlyphTable& table) const {
    // Other devices keep the font made from the bytes: what the raster
    // engine draws with it is what the glyph boxes were measured on.
    if (m_writesPdf) return table.EmbeddableFont();
    // A raw font draws only in the thread that made it, and tables (the cue
    // size above all) are often first made by the re-pagination worker.
    thread_local std::map<const CGlyphTable*, QRawFont> own;
    // The map is keyed by the address of the table. A new entry is invalid and gets loaded, and an
    // entry whose pixel size differs from the table's is loaded again.
    QRawFont& font = own[&table];
    if (!font.isValid() || font.pixelSize() != table.font.pixelSize())
        font = table.face->Load(LONG(table.font.pixelSize()));
    return font;
}

const std::array<CRect, 256>& CScrivelDC::CurrentBoxes() { return m_cue ? CueMetrics().boxes : m_m.boxes; }

// ---- geometry ----

LONG CScrivelDC::StaffStepToY(LONG step, bool cellTop) const {
    // A step is 32 logical units, half a staff space of 64: without cellTop, step 3 gives 128.
    return cellTop ? step * 32 + 32 + m_ascentLogical : (step + 1) * 32;
}

LONG CScrivelDC::StaffStepToDeviceY(LONG step, bool ascent) const {
    // Multiplies before halving, so an odd staff space loses at most half a pixel in total and not
    // at every step: with a space of 7, step 2 gives 21 / 2 = 10.
    return (step + 1) * m_m.staffSpace / 2 - (ascent ? m_ascent : 0);
}

LONG CScrivelDC::StemAttachDeviceY(LONG step, EStemSide side, bool lowered) const {
    const CGlyphTable& n = *m_m.normal;
    if (side == EStemSide::Right) return StaffStepToDeviceY(step) - n.stemRight.y;
    // Lowered counts for the left side only and takes 40 percent of the head height off y, 4
    // pixels for a height of 10.
    return StaffStepToDeviceY(step) - n.stemLeft.y - (lowered ? m_m.noteheadHeight * 40 / 100 : 0);
}

LONG CScrivelDC::StemAttachDeviceX(LONG x, EStemSide side, bool cue, bool farSide) {
    LONG a;
    if (side == EStemSide::Left)
        a = x - m_m.noteheadLeftHalf;
    else
        a = x - m_m.noteheadRightHalf + (cue ? CueMetrics().table->stemRight.x : m_m.normal->stemRight.x);
    // Moves to the other edge of the head while keeping the stem within its width: width 10 and
    // thickness 2 shift x by -8. The thickness is already the reduced one while the cue font is
    // selected.
    if (farSide) a += m_m.stemThickness - (cue ? CueMetrics().noteheadWidth : m_m.noteheadWidth);
    return a;
}

LONG CScrivelDC::StemAttachX(LONG x, EStemSide side, bool cue, bool farSide) {
    // Worked out in device pixels and converted back, so that the result follows the rounded glyph
    // measurements.
    return DevToLogX(StemAttachDeviceX(LogToDevX(x), side, cue, farSide));
}

LONG CScrivelDC::SnapToSpaceMiddle(LONG y, bool upwards) {
    // Rounds y up to a multiple of 64. Negative values need their own branch, as integer division
    // truncates towards zero. From 70 it gets 128 and returns 96 with upwards, otherwise 160; from
    // -70 it gets -64 and returns -96 or -32.
    const LONG up = y >= 0 ? (y + 63) / 64 * 64 : -((-y) / 64 * 64);
    return upwards ? up - 32 : up + 32;
}

// ---- colours ----

COLORREF CScrivelDC::GetDrawColor(DWORD s) const {
    // The order of the tests is the priority of the states, and the first bit found decides: 0x41
    // gives the colour of 0x40, not that of 0x1. No bits, or only bits not tested here, give
    // black.
    if (s == 0) return RGB(0, 0, 0);
    if (s & 0x40) return RGB(255, 0, 255);
    if (s & 0x80) return RGB(255, 0, 0);
    if (s & 0x1) return RGB(0, 0, 255);
    if (s & 0x2000) return RGB(255, 0, 128);
    if (s & 0x8000) return RGB(0, 192, 0);
    if (s & 0x2) return RGB(255, 0, 128);
    if (s & 0x100) return RGB(0, 255, 0);
    if (s & 0x200) return RGB(192, 192, 192);
    if (s & 0x1000) return RGB(192, 128, 192);
    if (s & 0x800) return m_textColor;
    if (s & 0x4000) return RGB(255, 255, 255);
    if (s & 0x10000) return RGB(255, 0, 0);
    return RGB(0, 0, 0);
}

// ---- COndrelDC ----

CPoint CScrivelDC::LogicalToDevice(const CPoint& p) const {
    // Adds m_origin, which LogicalToDeviceRect leaves out; it is separate from the viewport origin
    // used in painting.
    return CPoint(LogToDevX(p.x) + m_origin.x, LogToDevY(p.y) + m_origin.y);
}

CRect CScrivelDC::DeviceToLogical(const CRect& device) const {
    CRect r = device;
    DeviceToLogicalRect(r);
    return r;
}

CPoint CScrivelDC::SetViewportOrigin(const CPoint& device) {
    const CPoint previous = m_viewportOrigin;
    if (device != previous) {
        m_viewportOrigin = device;
        // The next ApplyMapping has to compute the translation again. Queued output needs no
        // flush, because the old origin was already added to it when it was queued.
        m_painterMapping = EMapping::None;
    }
    return previous;
}

void CScrivelDC::DrawHandleSquare(const CRect& square, bool selected, bool filled) {
    if (!m_painter) return;
    const QColor color = ColorrefToQColor(selected ? GetDrawColor(kStateSelected) : m_handleColor);
    const LONG x = LogToDevX(square.left), y = LogToDevY(square.top);
    const LONG w = std::max<LONG>(1, LogToDevX(square.right) - x), h = std::max<LONG>(1, LogToDevY(square.bottom) - y);
    // The coordinates are already device pixels, so the mapping only moves them by the viewport
    // origin and does not scale. It also paints queued output, which then lies under the square.
    UseMapping(EMapping::Text);
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setPen(QPen(color, 0));
    m_painter->setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    // The pen draws on the right and bottom edges too, so a width of w - 1 covers w pixels.
    m_painter->drawRect(QRect(x, y, w - 1, h - 1));
    m_painter->restore();
}

void CScrivelDC::DrawDottedFrame(const CRect& rect, DWORD colour) {
    if (!m_painter) return;
    const LONG x = LogToDevX(rect.left), y = LogToDevY(rect.top);
    const LONG w = std::max<LONG>(1, LogToDevX(rect.right) - x), h = std::max<LONG>(1, LogToDevY(rect.bottom) - y);
    UseMapping(EMapping::Text);
    m_painter->save();
    // Without antialiasing the dots fall on whole pixels.
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setPen(QPen(ColorrefToQColor(colour), 0, Qt::DotLine));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(QRect(x, y, w - 1, h - 1));
    m_painter->restore();
}

// ---- CFontContext ----

void CScrivelDC::GetZoomKey(LONG key[3]) const {
    key[0] = m_zoom;
    key[1] = m_resolutionY;
    key[2] = m_m.staffSpace;
}

void CScrivelDC::GetVerticalLogicalRatio(LONG& first, LONG& second) const {
    first = m_m.staffSpace;
    second = 64;
}

// The returned number can be passed back in to return to the previous mode; one that names no mode
// ends in KE_INTERNAL_ERROR.
int CScrivelDC::SetSongFontMode(int mode) { return int(SetDrawMode(EDrawMode(mode))); }

// ---- painting ----

void CScrivelDC::UseMapping(EMapping mapping) {
    // Direct drawing follows, so what was asked for earlier must reach the painter first.
    // FlushPending calls ApplyMapping itself, being the one that paints the queue.
    DrawHeldBackOutput();
    ApplyMapping(mapping);
}

void CScrivelDC::ApplyMapping(EMapping mapping) {
    // Several contexts may share one painter (glyphs inside texts, previews),
    // so the painter's own transform is what is compared, not a remembered one.
    if (m_painterMapping != mapping) {
        QTransform t = m_baseTransform;
        if (mapping != EMapping::Device)
            t = QTransform::fromTranslate(m_viewportOrigin.x, m_viewportOrigin.y) * m_baseTransform;
        // Qt applies the left factor first: scale, then viewport origin, then base transform. With
        // a staff space of 8, logical y 128 becomes 16 before the origin is added. Device leaves
        // the origin out, as queued coordinates already contain it.
        if (mapping == EMapping::Scaled) t = QTransform::fromScale(m_m.staffSpaceX / 64.0, m_m.staffSpace / 64.0) * t;
        m_mappingTransform = t;
        m_painterMapping = mapping;
    }
    if (m_painter->worldTransform() != m_mappingTransform) m_painter->setWorldTransform(m_mappingTransform);
}

void CScrivelDC::SetHoldBack(bool on) {
    m_holdBack = on;
    // Once holding back ends, nothing may be left waiting in the queue.
    if (!on) FlushPending();
}

void CScrivelDC::HoldBack(const QColor& color) {
    // Makes this context the one holding output back on its thread. The queue of another context
    // is painted first, and a new colour ends the current batch, as a batch has a single colour.
    if (t_holdingBack != this) {
        DrawHeldBackOutput();
        t_holdingBack = this;
    } else if (m_pending.color != color && !m_pending.Empty()) {
        FlushPending();
        // FlushPending gave up the role, so it is claimed again for the output about to be queued.
        t_holdingBack = this;
    }
    m_pending.color = color;
}

void CScrivelDC::QueueGlyph(const QRawFont& font, quint32 glyph, QPointF position, const QColor& color) {
    HoldBack(color);
    // A glyph run takes one raw font, so another font ends the batch. The flush empties m_pending
    // and its colour, hence the second HoldBack.
    if (!m_pending.glyphs.isEmpty() && !(m_pending.font == font)) {
        FlushPending();
        HoldBack(color);
    }
    m_pending.font = font;
    m_pending.glyphs.push_back(glyph);
    m_pending.positions.push_back(position + QPointF(m_viewportOrigin.x, m_viewportOrigin.y));
}

void CScrivelDC::QueuePolygon(const std::array<QPoint, 4>& polygon, const QColor& color) {
    HoldBack(color);
    const QPoint o(m_viewportOrigin.x, m_viewportOrigin.y);
    m_pending.polygons.push_back({polygon[0] + o, polygon[1] + o, polygon[2] + o, polygon[3] + o});
    Done();
}

void CScrivelDC::FlushPending() {
    // The role is given up and the queue moved to a local before anything is painted, so a flush
    // reached from within finds nothing to paint twice.
    if (t_holdingBack == this) t_holdingBack = nullptr;
    if (m_pending.Empty()) return;
    CPending p = std::move(m_pending);
    m_pending = CPending();
    // Without a painter the queued output is discarded.
    if (!m_painter) return;
    ApplyMapping(EMapping::Device);
    // Within a batch the kinds are painted in a fixed order, glyphs first and paths last, whatever
    // order they were queued in; all share the batch's colour.
    if (!p.glyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(p.font);
        run.setGlyphIndexes(p.glyphs);
        run.setPositions(p.positions);
        const QPen previous = m_painter->pen();
        m_painter->setPen(p.color);
        m_painter->drawGlyphRun(QPointF(0, 0), run);
        m_painter->setPen(previous);
    }
    const bool aa = m_painter->testRenderHint(QPainter::Antialiasing);
    if (!m_writesPdf) {
        // The raster engine fills rectangles without touching pen or brush.
        for (const QRect& r : p.rects) m_painter->fillRect(r, p.color);
        if (!p.smoothRects.empty()) {
            // Uses the antialiasing that was in force when the rectangles were queued, which may
            // differ from the painter's present setting, and then puts the present one back.
            if (aa != p.smooth) m_painter->setRenderHint(QPainter::Antialiasing, p.smooth);
            for (const QRectF& r : p.smoothRects) m_painter->fillRect(r, p.color);
            if (aa != p.smooth) m_painter->setRenderHint(QPainter::Antialiasing, aa);
        }
        // The rectangles are done, so pen and brush need saving only if polygons or paths follow.
        if (p.polygons.empty() && p.paths.empty()) return;
    }
    const QPen pen = m_painter->pen();
    const QBrush brush = m_painter->brush();
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(p.color);
    if (m_writesPdf) {
        // Only the whole-pixel rectangles are joined; the smooth ones have fractional edges and
        // are drawn as queued.
        JoinRowRuns(p.rects);
        if (!p.rects.empty()) m_painter->drawRects(p.rects.data(), int(p.rects.size()));
        if (!p.smoothRects.empty()) m_painter->drawRects(p.smoothRects.data(), int(p.smoothRects.size()));
    }
    if (!p.polygons.empty()) {
        // Polygons have whole-pixel corners and are filled without antialiasing, while the paths
        // below always get it, along with a thin pen in the fill colour.
        if (aa) m_painter->setRenderHint(QPainter::Antialiasing, false);
        for (const auto& poly : p.polygons) m_painter->drawPolygon(poly.data(), 4);
        if (aa) m_painter->setRenderHint(QPainter::Antialiasing, true);
    }
    if (!p.paths.empty()) {
        if (!aa) m_painter->setRenderHint(QPainter::Antialiasing, true);
        m_painter->setPen(QPen(p.color, 0));
        for (const QPainterPath& path : p.paths) m_painter->drawPath(path);
        if (!aa) m_painter->setRenderHint(QPainter::Antialiasing, false);
    }
    m_painter->setBrush(brush);
    m_painter->setPen(pen);
}

void CScrivelDC::DrawGlyphDevice(LONG x, LONG baseline, BYTE code, COLORREF color) {
    const CGlyphTable& t = CurrentTable();
    const quint32 glyph = t.face->GlyphIndex(code);
    // Glyph index 0 means that the font has no glyph for the code, so nothing is queued.
    if (glyph == 0) return;
    QueueGlyph(DrawingFont(t), glyph, QPointF(x, baseline), ColorrefToQColor(color));
    Done();
}

void CScrivelDC::DrawGlyphsDevice(LONG x, LONG baseline, std::string_view codes, COLORREF color) {
    const CGlyphTable& t = CurrentTable();
    const QRawFont font = DrawingFont(t);
    const QColor qcolor = ColorrefToQColor(color);
    for (char ch : codes) {
        // A char may be signed; the cast keeps codes from 128 up from becoming negative indices
        // into the advances.
        const BYTE code = BYTE(ch);
        const quint32 glyph = t.face->GlyphIndex(code);
        if (glyph != 0) QueueGlyph(font, glyph, QPointF(x, baseline), qcolor);
        // Advances also past a code without a glyph, so the following glyphs keep their places.
        x += t.advances[code];
    }
    Done();
}

void CScrivelDC::FillDevice(LONG x, LONG y, LONG w, LONG h, COLORREF color) {
    const QRect rect(x, y, w, h);
    FillDeviceRects(&rect, 1, ColorrefToQColor(color));
}

void CScrivelDC::FillDeviceRects(const QRect* rects, int count, const QColor& color) {
    const QPoint o(m_viewportOrigin.x, m_viewportOrigin.y);
    for (int i = 0; i < count; ++i)
        if (rects[i].width() > 0 && rects[i].height() > 0) {
            // Called only for a rectangle that has an area, so a list of empty ones neither claims
            // the queue nor flushes another context.
            HoldBack(color);
            m_pending.rects.push_back(rects[i].translated(o));
        }
    Done();
}

void CScrivelDC::FillRectLogical(const CRect& rect, const DWORD* state) {
    if (!CanDraw(state) || m_measureOnly || rect.IsRectEmpty()) return;
    QueueRectLogical(rect, ColorrefToQColor(GetDrawColor(state)));
}

void CScrivelDC::FillRectLogical(const CRect& rect, COLORREF color) {
    // The painter is checked here because QueueRectLogical asks it for its render hint.
    if (!m_painter || m_measureOnly || rect.IsRectEmpty()) return;
    QueueRectLogical(rect, ColorrefToQColor(color));
}

void CScrivelDC::QueueRectLogical(const CRect& rect, const QColor& color) {
    const bool smooth = m_painter->testRenderHint(QPainter::Antialiasing);
    HoldBack(color);
    // One smooth flag serves the whole batch, so a change of the hint flushes the rectangles
    // queued under the old one.
    if (!m_pending.smoothRects.empty() && m_pending.smooth != smooth) {
        FlushPending();
        HoldBack(color);
    }
    m_pending.smooth = smooth;
    // Scaled without rounding: with a staffSpaceX of 10, a left edge of 40 lands on 6.25 plus the
    // viewport origin.
    const double sx = m_m.staffSpaceX / 64.0, sy = m_m.staffSpace / 64.0;
    m_pending.smoothRects.push_back(QRectF(rect.left * sx + m_viewportOrigin.x, rect.top * sy + m_viewportOrigin.y,
                                           rect.Width() * sx, rect.Height() * sy));
    Done();
}

void CScrivelDC::LineDevice(LONG x0, LONG y0, LONG x1, LONG y1, COLORREF color) {
    // Lines are not queued but painted at once, which needs a painter.
    UseMapping(EMapping::Text);
    const bool aa = m_painter->testRenderHint(QPainter::Antialiasing);
    if (aa) m_painter->setRenderHint(QPainter::Antialiasing, false);
    const QPen previous = m_painter->pen();
    m_painter->setPen(QPen(ColorrefToQColor(color), 0));
    m_painter->drawLine(QPoint(x0, y0), QPoint(x1, y1));
    m_painter->setPen(previous);
    if (aa) m_painter->setRenderHint(QPainter::Antialiasing, true);
}

void CScrivelDC::FillPathLogical(const QPainterPath& path, const DWORD* state) {
    FillPathLogical(path, ColorrefToQColor(GetDrawColor(state)));
}

void CScrivelDC::FillPathLogical(const QPainterPath& path, const QColor& color) {
    HoldBack(color);
    // The same scale and origin as the Scaled mapping, applied now, so later changes of the
    // viewport origin do not move the path.
    const QTransform toDevice = QTransform::fromScale(m_m.staffSpaceX / 64.0, m_m.staffSpace / 64.0) *
                                QTransform::fromTranslate(m_viewportOrigin.x, m_viewportOrigin.y);
    m_pending.paths.push_back(toDevice.map(path));
    Done();
}

void CScrivelDC::FillOutlineLogical(const QPainterPath& path, const DWORD* state) {
    if (CanDraw(state) && !m_measureOnly) FillPathLogical(path, state);
}

void CScrivelDC::FillPathScaled(const std::vector<QPointF>& points, double scale, const DWORD* state) {
    // One start point and three points for a cubic curve are the least that make a shape.
    if (points.size() < 4) return;
    QPainterPath path(points[0] / scale);
    // Each curve takes two control points and an end point: 7 points make two curves. An
    // incomplete group at the end is ignored. Dividing by scale, which must not be zero, gives
    // logical units.
    for (size_t i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i] / scale, points[i + 1] / scale, points[i + 2] / scale);
    path.closeSubpath();
    FillPathLogical(path, state);
}

}  // namespace KE
