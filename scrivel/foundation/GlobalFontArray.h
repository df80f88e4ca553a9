#pragma once
// CGlobalFontArray: the process-wide table of distinct resolved fonts. Equal
// requests of all songs and parts share one entry; each entry creates its Qt
// font once per zoom key. Layout workers of several songs use the table at
// the same time, so every access holds its lock.
#include <memory>
#include <mutex>
#include <vector>

#include <QFont>

#include "platform/core/Types.h"
#include "scrivel/foundation/GlobalFont.h"

namespace KE {

class CFontContext;
class CFontDescription;
class CPartFonts;
class CSongFontManager;

class CGlobalFontArray {
public:
    CGlobalFontArray() = default;
    CGlobalFontArray(const CGlobalFontArray&) = delete;
    CGlobalFontArray& operator=(const CGlobalFontArray&) = delete;

    // The index of an equal font; when absent, 32000 without `add`, else a new
    // entry made from the request with the part's base font filled in.
    LONG FindOrAdd(CPartFonts* part, const CFontDescription& description, bool add, CSongFontManager* manager);
    // The font for the context's zoom key, created on first use.
    QFont GetFont(LONG index, CFontContext& context);
    LONG GetDigitHeight(LONG index, CFontContext& context);
    // False for an index outside the table.
    bool CopyDescription(LONG index, CFontDescription& out) const;
    // Deletes the device fonts of an entry for all zoom keys.
    void ReleaseDeviceFonts(LONG index);
    void Clear();

    LONG GetCount() const;
    // How many zoom keys have a created font (for checks of the cache).
    LONG GetDeviceFontCount(LONG index) const;

private:
    CZoomFont& DeviceFont(LONG index, CFontContext& context);

    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<CGlobalFont>> m_fonts;
};

// The one table of the process, created empty at first use.
CGlobalFontArray& GetGlobalFontArray();

}  // namespace KE
