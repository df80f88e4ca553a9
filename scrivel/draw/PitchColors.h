#pragma once
// CPitchColors: the colours of note heads by pitch class, one table for the
// screen and one for the printer; white means the pitch has no colour. The
// application hands them over at start; drawing contexts on any thread read
// them, so the tables are guarded.
#include <array>
#include <mutex>

#include "platform/core/Colorref.h"

namespace KE {

class CPitchColors {
public:
    using Table = std::array<COLORREF, 12>;
    static constexpr COLORREF kNoColor = 0xFFFFFF;

    static void SetScreenColors(const Table& colors);
    static void SetPrinterColors(const Table& colors);
    // A black outline around coloured filled heads.
    static void SetOutline(bool on);

    static COLORREF GetColor(bool printing, int pitchClass);
    static bool GetOutline();

private:
    static std::mutex s_lock;
    static Table s_screen;
    static Table s_printer;
    static bool s_outline;
};

}  // namespace KE
