#include "scrivel/foundation/GlobalFontArray.h"

#include <QFontMetrics>

#include "scrivel/foundation/FontContext.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFont.h"
#include "scrivel/foundation/SongFontManager.h"

namespace KE {

namespace {
// The family bits of a Windows pitch-and-family byte as a Qt style hint.
QFont::StyleHint StyleHintOf(LONG pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
        case 0x10: return QFont::Serif;
        case 0x20: return QFont::SansSerif;
        case 0x30: return QFont::TypeWriter;
        case 0x40: return QFont::Cursive;
        case 0x50: return QFont::Decorative;
        default: return QFont::AnyStyle;
    }
}

// Restores the context's mapping mode when measuring ends, also on errors.
class CSongFontModeGuard {
public:
    explicit CSongFontModeGuard(CFontContext& c) : m_context(c), m_previous(c.SetSongFontMode(CFontContext::kSongFontMode)) {}
    ~CSongFontModeGuard() { m_context.SetSongFontMode(m_previous); }
    CSongFontModeGuard(const CSongFontModeGuard&) = delete;
    CSongFontModeGuard& operator=(const CSongFontModeGuard&) = delete;

private:
    CFontContext& m_context;
    int m_previous;
};
}  // namespace

CGlobalFontArray& GetGlobalFontArray() {
    static CGlobalFontArray table;
    return table;
}

LONG CGlobalFontArray::FindOrAdd(CPartFonts* part, const CFontDescription& description, bool add,
                                 CSongFontManager* manager) {
    if (add && !manager) KE_INTERNAL_ERROR();
    // The base font is read before the lock: the song's table is the caller's.
    CFontDescription inherited(description);
    if (add) inherited.InheritFrom(nullptr, manager->GetDefaultFontDescription(part));
    std::lock_guard<std::mutex> lock(m_lock);
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i]->GetDescription().Equal(description)) return LONG(i);
    if (!add) return kNoGlobalFont;
    // Search again with the base font filled in, so that the same request
    // never adds a second entry.
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i]->GetDescription().Equal(inherited)) return LONG(i);
    m_fonts.push_back(std::make_unique<CGlobalFont>(inherited));
    return LONG(m_fonts.size() - 1);
}

CZoomFont& CGlobalFontArray::DeviceFont(LONG index, CFontContext& context) {
    if (index < 0 || size_t(index) >= m_fonts.size()) KE_INTERNAL_ERROR();
    CGlobalFont& g = *m_fonts[size_t(index)];
    LONG key[3] = {0, 0, 0};
    context.GetZoomKey(key);
    CZoomFontArray& zoomFonts = g.GetZoomFonts();
    CZoomFont* entry = nullptr;
    for (auto& z : zoomFonts)
        if (z->key[0] == key[0] && z->key[1] == key[1] && z->key[2] == key[2]) {
            entry = z.get();
            break;
        }
    if (!entry) {
        zoomFonts.push_back(std::make_unique<CZoomFont>());
        entry = zoomFonts.back().get();
        for (int i = 0; i < 3; ++i) entry->key[i] = key[i];
    }
    if (entry->created) return *entry;

    const CFontDescription& d = g.GetDescription();
    CSongFontModeGuard mode(context);
    const LONG logical = FontLogicalHeight(d.m_size, context);
    const LONG height = LONG(-(std::int64_t(logical) * key[0] / 64));
    QFont font(QString::fromStdString(d.m_face));
    font.setPixelSize(height < 0 ? int(-height) : (height > 0 ? int(height) : 1));
    const LONG weight = d.m_weight <= 0 ? 400 : (d.m_weight > 1000 ? 1000 : d.m_weight);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(d.m_italic != 0);
    font.setStyleHint(StyleHintOf(d.m_pitchAndFamily));
    font.setFixedPitch((d.m_pitchAndFamily & 0x03) == 1);
    const QFontMetrics metrics = context.GetFontDevice() ? QFontMetrics(font, context.GetFontDevice()) : QFontMetrics(font);
    entry->font = font;
    entry->digitHeight = metrics.height();
    entry->created = true;
    return *entry;
}

QFont CGlobalFontArray::GetFont(LONG index, CFontContext& context) {
    std::lock_guard<std::mutex> lock(m_lock);
    return DeviceFont(index, context).font;
}

LONG CGlobalFontArray::GetDigitHeight(LONG index, CFontContext& context) {
    std::lock_guard<std::mutex> lock(m_lock);
    return DeviceFont(index, context).digitHeight;
}

bool CGlobalFontArray::CopyDescription(LONG index, CFontDescription& out) const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_fonts.size()) return false;
    out = m_fonts[size_t(index)]->GetDescription();
    return true;
}

void CGlobalFontArray::ReleaseDeviceFonts(LONG index) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_fonts.size()) return;
    m_fonts[size_t(index)]->GetZoomFonts().clear();
}

void CGlobalFontArray::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_fonts.clear();
}

LONG CGlobalFontArray::GetCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return LONG(m_fonts.size());
}

LONG CGlobalFontArray::GetDeviceFontCount(LONG index) const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_fonts.size()) return 0;
    LONG n = 0;
    for (const auto& z : m_fonts[size_t(index)]->GetZoomFonts())
        if (z->created) ++n;
    return n;
}

}  // namespace KE
