#pragma once
// CGlobalFontArray: the process-wide table of distinct resolved fonts. Equal
// requests of all songs and parts share one entry; the drawing layer makes
// each entry's device fonts once per zoom key (CDeviceFontCache). Layout
// workers of several songs use the table at the same time, so every access
// holds its lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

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
    // False for an index outside the table.
    bool CopyDescription(LONG index, CFontDescription& out) const;
    // The entry's description and generation for making its device fonts; an
    // index outside the table is an internal error.
    void GetForDevice(LONG index, CFontDescription& out, std::uint64_t& generation) const;
    // The generation of an entry, 0 for an index outside the table.
    std::uint64_t GetGeneration(LONG index) const;
    // Gives the entry a new generation: its device fonts are made again.
    void ReleaseDeviceFonts(LONG index);
    void Clear();

    LONG GetCount() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<CGlobalFont>> m_fonts;
};

// The one table of the process, created empty at first use.
CGlobalFontArray& GetGlobalFontArray();

}  // namespace KE
