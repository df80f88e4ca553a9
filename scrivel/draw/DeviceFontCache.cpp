/*
 * Turns entries of the global font table into Qt fonts and keeps one for each zoom they were asked
 * for. GetFont and GetDigitHeight take the lock and go through DeviceFont, which drops fonts of an
 * outdated generation, looks for the zoom key and builds a font only on a miss. The slot functions
 * first translate a song font slot into a global index and then use GetFont.
 */
#include "scrivel/draw/DeviceFontCache.h"

#include <QFontMetrics>

#include "scrivel/foundation/FontContext.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/GlobalFontArray.h"
#include "scrivel/foundation/SongFont.h"
#include "scrivel/foundation/SongFontManager.h"

namespace KE {

namespace {
// The family bits of a Windows pitch-and-family byte as a Qt style hint.
QFont::StyleHint StyleHintOf(LONG pitchAndFamily) {
    // Only the high four bits count: 0x22 gives SansSerif. DeviceFont reads the pitch from the low
    // two.
    switch (pitchAndFamily & 0xF0) {
    case 0x10:
        return QFont::Serif;
    case 0x20:
        return QFont::SansSerif;
    case 0x30:
        return QFont::TypeWriter;
    case 0x40:
        return QFont::Cursive;
    case 0x50:
        return QFont::Decorative;
    default:
        return QFont::AnyStyle;
    }
}

// Restores the context's mapping mode when measuring ends, also on errors.
class CSongFontModeGuard {
public:
    explicit CSongFontModeGuard(CFontContext& c)
        : m_context(c), m_previous(c.SetSongFontMode(CFontContext::kSongFontMode)) {}
    ~CSongFontModeGuard() { m_context.SetSongFontMode(m_previous); }
    CSongFontModeGuard(const CSongFontModeGuard&) = delete;
    CSongFontModeGuard& operator=(const CSongFontModeGuard&) = delete;

private:
    CFontContext& m_context;
    int m_previous;
};

// Measures at the font device's resolution when the context has one.
QFontMetrics MetricsOf(const QFont& font, CFontContext& context) {
    return context.GetFontDevice() ? QFontMetrics(font, context.GetFontDevice()) : QFontMetrics(font);
}
}  // namespace

CDeviceFontCache& GetDeviceFontCache() {
    static CDeviceFontCache cache;
    return cache;
}

// The caller must hold m_lock and copy what it needs before releasing it: a later generation
// change destroys the returned object. Growth of the lists does not move it, as it is held by
// pointer.
CZoomFont& CDeviceFontCache::DeviceFont(LONG index, CFontContext& context) {
    // Raises for an index outside the table.
    CFontDescription d;
    std::uint64_t generation = 0;
    GetGlobalFontArray().GetForDevice(index, d, generation);
    // Safe to cast only after the table lookup above has rejected bad indices.
    if (size_t(index) >= m_entries.size()) m_entries.resize(size_t(index) + 1);
    SEntry& entry = m_entries[size_t(index)];
    if (entry.generation != generation) {
        entry.zoomFonts.clear();
        entry.generation = generation;
    }
    LONG key[3] = {0, 0, 0};
    context.GetZoomKey(key);
    for (auto& z : entry.zoomFonts)
        if (z->key[0] == key[0] && z->key[1] == key[1] && z->key[2] == key[2]) return *z;

    // Must precede the height calculation, and stays in force until the font has been measured.
    CSongFontModeGuard mode(context);
    const LONG logical = FontLogicalHeight(d.m_size, context);
    // 64 is full zoom; the 64-bit product cannot overflow. A logical height of 160 at key 96 gives
    // -240, so 240 pixels. Either sign gives the same size, and 0 becomes 1 pixel.
    const LONG height = LONG(-(std::int64_t(logical) * key[0] / 64));
    QFont font(QString::fromStdString(d.m_face));
    font.setPixelSize(height < 0 ? int(-height) : (height > 0 ? int(height) : 1));
    // Zero or less means normal weight, 400.
    const LONG weight = d.m_weight <= 0 ? 400 : (d.m_weight > 1000 ? 1000 : d.m_weight);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(d.m_italic != 0);
    font.setStyleHint(StyleHintOf(d.m_pitchAndFamily));
    font.setFixedPitch((d.m_pitchAndFamily & 0x03) == 1);
    auto made = std::make_unique<CZoomFont>();
    for (int i = 0; i < 3; ++i) made->key[i] = key[i];
    // The font's full line height, not the height of the digits alone.
    made->digitHeight = MetricsOf(font, context).height();
    made->font = font;
    entry.zoomFonts.push_back(std::move(made));
    return *entry.zoomFonts.back();
}

QFont CDeviceFontCache::GetFont(LONG index, CFontContext& context) {
    std::lock_guard<std::mutex> lock(m_lock);
    return DeviceFont(index, context).font;
}

LONG CDeviceFontCache::GetDigitHeight(LONG index, CFontContext& context) {
    std::lock_guard<std::mutex> lock(m_lock);
    return DeviceFont(index, context).digitHeight;
}

// Fonts of an older generation count as none, though they stay stored until DeviceFont next meets
// the entry.
LONG CDeviceFontCache::GetDeviceFontCount(LONG index) const {
    const std::uint64_t generation = GetGlobalFontArray().GetGeneration(index);
    std::lock_guard<std::mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_entries.size()) return 0;
    const SEntry& entry = m_entries[size_t(index)];
    return entry.generation == generation ? LONG(entry.zoomFonts.size()) : 0;
}

// A slot without a global font gets Qt's default font, which GetSlotTextSize then measures.
QFont CDeviceFontCache::GetSlotFont(CSongFontManager& fonts, CPartFonts* part, int slot, CFontContext& context) {
    const LONG global = fonts.GetGlobalFontIndex(part, slot);
    if (global == kNoGlobalFont) return QFont();
    return GetFont(global, context);
}

void CDeviceFontCache::GetSlotTextSize(CSongFontManager& fonts, CPartFonts* part, CFontContext& context, int slot,
                                       LONG& width, LONG& height) {
    const QFontMetrics metrics = MetricsOf(GetSlotFont(fonts, part, slot, context), context);
    width = metrics.horizontalAdvance(QStringLiteral("M"));
    height = metrics.height();
}

}  // namespace KE
