/*
 * Holds one colour table for the screen, one for the printer and an outline flag for the whole
 * process. Setters replace a whole value and getters copy one out under one lock, so a reader sees
 * no half-written table.
 */
#include "scrivel/draw/PitchColors.h"

namespace KE {

std::mutex CPitchColors::s_lock;
CPitchColors::Table CPitchColors::s_screen = {kNoColor, kNoColor, kNoColor, kNoColor, kNoColor, kNoColor,
                                              kNoColor, kNoColor, kNoColor, kNoColor, kNoColor, kNoColor};
// Copies s_screen, so it must stay defined below it.
CPitchColors::Table CPitchColors::s_printer = s_screen;
bool CPitchColors::s_outline = false;

void CPitchColors::SetScreenColors(const Table& colors) {
    std::lock_guard<std::mutex> lock(s_lock);
    s_screen = colors;
}

void CPitchColors::SetPrinterColors(const Table& colors) {
    std::lock_guard<std::mutex> lock(s_lock);
    s_printer = colors;
}

void CPitchColors::SetOutline(bool on) {
    std::lock_guard<std::mutex> lock(s_lock);
    s_outline = on;
}

COLORREF CPitchColors::GetColor(bool printing, int pitchClass) {
    // 12 or -1 gives kNoColor instead of indexing past the table.
    if (pitchClass < 0 || pitchClass > 11) return kNoColor;
    std::lock_guard<std::mutex> lock(s_lock);
    return printing ? s_printer[size_t(pitchClass)] : s_screen[size_t(pitchClass)];
}

bool CPitchColors::GetOutline() {
    std::lock_guard<std::mutex> lock(s_lock);
    return s_outline;
}

}  // namespace KE
