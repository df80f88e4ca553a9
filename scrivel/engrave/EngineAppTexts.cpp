/*
 * Holds the two application names and the engine's message texts, and builds the device-in-use
 * message from them. The names live in function-local statics, so they have their defaults from
 * the first call on, whichever getter or setter comes first.
 */
#include "scrivel/engrave/EngineAppTexts.h"

#include <cstdio>
#include <map>
#include <vector>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/GlobalFontArray.h"

namespace KE {

namespace {

std::string& FullName() {
    static std::string name = "This Application";
    return name;
}

std::string& ShortName() {
    static std::string name = "Application";
    return name;
}

// The engine's own texts by identifier. 3 and 4 make one format together
// (device name, then the full application name).
const std::map<unsigned, const char*>& EngineStrings() {
    static const std::map<unsigned, const char*> table = {
        {3, "The MIDI device \"%s\" is already in use by another program. "},
        {4, "Close that program, or choose another device in %s."},
    };
    return table;
}

}  // namespace

// The reference is to the stored string itself, so a later SetEngineAppName shows through it.
const std::string& GetEngineAppName() { return FullName(); }

void SetEngineAppName(const std::string& text) { FullName() = text; }

const std::string& GetApplicationNameText() { return ShortName(); }

void SetEngineAppShortName(const std::string& text) { ShortName() = text; }

bool LoadEngineString(unsigned identifier, std::string& text) {
    const auto& table = EngineStrings();
    const auto it = table.find(identifier);
    text = it == table.end() ? "" : it->second;
    return !text.empty();
}

std::string FormatDeviceAllocatedMessage(const std::string& deviceName) {
    std::string first, second;
    LoadEngineString(3, first);
    LoadEngineString(4, second);
    // Each half holds one %s, so the joined format takes exactly two arguments, in this order.
    const std::string format = first + second;
    // This first pass only measures. The count leaves out the terminator, hence the extra byte in
    // the buffer and the cut to n at the end.
    const int n = std::snprintf(nullptr, 0, format.c_str(), deviceName.c_str(), GetEngineAppName().c_str());
    if (n <= 0) return format;
    std::vector<char> out(size_t(n) + 1);
    std::snprintf(out.data(), out.size(), format.c_str(), deviceName.c_str(), GetEngineAppName().c_str());
    return std::string(out.data(), size_t(n));
}

void FreeEngineFontArray() {
    CScrivelDC::ReleasePrototypes();
    GetGlobalFontArray().Clear();
}

}  // namespace KE
