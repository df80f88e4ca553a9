#include "scrivel/foundation/GlobalFontArray.h"

#include <atomic>

#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFont.h"
#include "scrivel/foundation/SongFontManager.h"

namespace KE {

namespace {
// Generations are unique in the process, so that an index reused after
// Clear() never matches device fonts made for its former entry.
std::atomic<std::uint64_t> g_generations{0};
std::uint64_t nextGeneration() { return g_generations.fetch_add(1, std::memory_order_relaxed) + 1; }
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
    m_fonts.push_back(std::make_unique<CGlobalFont>(inherited, nextGeneration()));
    return LONG(m_fonts.size() - 1);
}

bool CGlobalFontArray::CopyDescription(LONG index, CFontDescription& out) const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_fonts.size()) return false;
    out = m_fonts[size_t(index)]->GetDescription();
    return true;
}

void CGlobalFontArray::GetForDevice(LONG index, CFontDescription& out, std::uint64_t& generation) const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_fonts.size()) KE_INTERNAL_ERROR();
    out = m_fonts[size_t(index)]->GetDescription();
    generation = m_fonts[size_t(index)]->GetGeneration();
}

std::uint64_t CGlobalFontArray::GetGeneration(LONG index) const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_fonts.size()) return 0;
    return m_fonts[size_t(index)]->GetGeneration();
}

void CGlobalFontArray::ReleaseDeviceFonts(LONG index) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_fonts.size()) return;
    m_fonts[size_t(index)]->SetGeneration(nextGeneration());
}

void CGlobalFontArray::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_fonts.clear();
}

LONG CGlobalFontArray::GetCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return LONG(m_fonts.size());
}

}  // namespace KE
