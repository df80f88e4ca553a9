#include "scrivel/draw/GlyphClassTable.h"

#include <array>
#include <atomic>

namespace KE {

namespace {
std::array<std::atomic<BYTE>, 256> g_classes{};
}  // namespace

void InitGlyphClassTable() {
    std::array<BYTE, 256> t{};
    for (int c : {37, 38, 98, 107, 108, 110, 111, 211, 212, 213, 214, 215, 216}) t[size_t(c)] = 160;
    t[76] = 196;
    for (int c = 77; c <= 85; ++c) t[size_t(c)] = 224;
    for (int c : {96, 97, 100, 101, 206, 208, 209, 210}) t[size_t(c)] = 224;
    for (int c : {99, 207}) t[size_t(c)] = 192;
    for (int c : {116, 117}) t[size_t(c)] = 208;
    for (size_t i = 0; i < t.size(); ++i) g_classes[i].store(t[i], std::memory_order_relaxed);
}

LONG GetGlyphClass(BYTE code) { return g_classes[code].load(std::memory_order_relaxed); }

}  // namespace KE
