#pragma once
// CDeviceFontCache: the Qt fonts made from the entries of the process-wide
// font table (CGlobalFontArray), one per entry and zoom key of the drawing
// context. An entry whose generation changed (its song font was released)
// gets its fonts made again. Layout workers of several songs draw at the same
// time, so every access holds the cache's lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <QFont>

#include "platform/core/Types.h"

namespace KE {

class CFontContext;
class CPartFonts;
class CSongFontManager;

// A device font for one zoom key, and the logical height of the digit 0 in it.
struct CZoomFont {
    LONG key[3] = {0, 0, 0};
    QFont font;
    LONG digitHeight = 0;
};

class CDeviceFontCache {
public:
    CDeviceFontCache() = default;
    CDeviceFontCache(const CDeviceFontCache&) = delete;
    CDeviceFontCache& operator=(const CDeviceFontCache&) = delete;

    // The font of global entry `index` for the context's zoom key, made on first use.
    QFont GetFont(LONG index, CFontContext& context);
    LONG GetDigitHeight(LONG index, CFontContext& context);
    // How many zoom keys have a font for the entry's current generation (for checks of the cache).
    LONG GetDeviceFontCount(LONG index) const;

    // The font of a song's purpose slot for the context's zoom; a default font for a slot without font.
    QFont GetSlotFont(CSongFontManager& fonts, CPartFonts* part, int slot, CFontContext& context);
    // Width and height of "M" in the slot's font.
    void GetSlotTextSize(CSongFontManager& fonts, CPartFonts* part, CFontContext& context, int slot, LONG& width,
                         LONG& height);

private:
    struct SEntry {
        std::uint64_t generation = 0;
        std::vector<std::unique_ptr<CZoomFont>> zoomFonts;
    };
    CZoomFont& DeviceFont(LONG index, CFontContext& context);

    mutable std::mutex m_lock;
    std::vector<SEntry> m_entries;  // by global index
};

// The one cache of the process, created empty at first use.
CDeviceFontCache& GetDeviceFontCache();

}  // namespace KE
