#include "scrivel/draw/GlyphClassTable.h"

#include <array>
#include <atomic>

namespace KE {

namespace {
std::array<std::atomic<LONG>, 256> g_classes{};
}  // namespace

// The offsets are tuned by rendering texts with every listed glyph in a
// 9-point text font at the glyph zoom of texts (48) and moving each glyph
// until it sits as a reader expects: tempo notes and flats on the baseline,
// sharps, naturals and the meter signs centred on the capitals, clefs
// reaching a descender's depth below the baseline. Negative values raise the
// glyph. They follow the registration of "Sonoret", which places each glyph
// for the staff, so they cannot be derived from the staff registration alone.
void InitGlyphClassTable() {
    std::array<LONG, 256> t{};
    const struct {
        int code;
        LONG offset;
    } offsets[] = {
        {37, 0},    {38, 0},    {98, -68},  {107, 0},    {108, 0},  {110, 0},   {111, 0},   {211, 0},   {212, 0},
        {213, 0},   {214, 0},   {215, 0},   {216, 0},    {76, -32}, {77, -16},  {78, -24},  {79, 0},    {80, 0},
        {81, -32},  {82, -16},  {83, -24},  {84, 0},     {85, 0},   {96, -48},  {97, -92},  {100, -92}, {101, -139},
        {206, -68}, {208, -47}, {209, -68}, {210, -107}, {99, -66}, {207, -49}, {116, -67}, {117, -50},
    };
    for (const auto& o : offsets) t[size_t(o.code)] = o.offset;
    for (size_t i = 0; i < t.size(); ++i) g_classes[i].store(t[i], std::memory_order_relaxed);
}

LONG GetGlyphClass(BYTE code) { return g_classes[code].load(std::memory_order_relaxed); }

}  // namespace KE
