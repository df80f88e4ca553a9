/*
 * Turns pitches into event list texts, reads edited texts back, and scales velocities. Names count
 * octaves from pitch 0, so the octave is the pitch divided by 12 and 60 is C5. Parsing compares
 * the name with the current pitch to tell which half of a text was edited.
 */
#include "scrivel/midi/EventPitchText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace KE {

namespace {
const char* const kNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
// Upper case throughout, because the typed name is raised to upper case before comparing.
const char* const kFlatNames[12] = {"C", "DB", "D", "EB", "E", "F", "GB", "G", "AB", "A", "BB", "B"};
const char* const kSharpNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// "C5" style: all but the last character is the name, the last the octave digit; 0 when unknown.
int ParsePitchNameText(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(text.begin());
    if (text.size() < 2) return 0;
    char digit = text.back();
    if (!std::isdigit(static_cast<unsigned char>(digit))) return 0;
    std::string name = text.substr(0, text.size() - 1);
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    // "Eb4" becomes "EB" at index 3, so 4 * 12 + 3 = 51. "C0" also gives 0, the value for unknown.
    for (int pc = 0; pc < 12; ++pc)
        if (name == kFlatNames[pc] || name == kSharpNames[pc]) return (digit - '0') * 12 + pc;
    return 0;
}
}  // namespace

std::string FormatEventPitchName(int pitch, bool withNumber) {
    char buffer[32];
    // Keeps the table index valid; the number in brackets still shows the pitch as given.
    int p = std::max(pitch, 0);
    std::snprintf(buffer, sizeof buffer, "%s%i", kNames[p % 12], p / 12);
    std::string text = buffer;
    if (withNumber) {
        std::snprintf(buffer, sizeof buffer, " (%i)", pitch);
        text += buffer;
    }
    return text;
}

bool ParseEventPitch(const std::string& text, int currentPitch, bool hex, int& pitch, std::string& error) {
    std::string inner = text;
    size_t open = text.find('(');
    size_t close = text.find(')', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && close != std::string::npos) inner = text.substr(open + 1, close - open - 1);
    int byName = ParsePitchNameText(inner);
    // A name equal to the current pitch counts as unedited. With 60 current, "60 (D5)" gives 62 by
    // name, and "62 (C5)" gives 62 by number.
    if (byName != currentPitch && byName > 0) {
        pitch = byName;
        return true;
    }
    unsigned hexValue = 0;
    int value = 0;
    bool read = hex ? std::sscanf(text.c_str(), "%x", &hexValue) == 1 : std::sscanf(text.c_str(), "%i", &value) == 1;
    if (hex) value = int(hexValue);
    if (read && value > 0) {
        pitch = value;
        return true;
    }
    if (!read) {
        error = "Expecting pitch in hexidecimal.";
        return false;
    }
    // A number of 0 or below was readable but leaves the pitch unchanged.
    pitch = currentPitch;
    return true;
}

// Above 50 the distance to 127 shrinks, below 50 the value itself: 64 becomes 96 at scale 75 and
// 32 at 25.
int ScaleEventVelocity(int value, int scale) {
    int v = value;
    if (scale > 50)
        v = 127 - (127 - value) * (100 - scale) / 50;
    else if (scale < 50)
        v = value * scale / 50;
    return std::clamp(v, 0, 127);
}

}  // namespace KE
