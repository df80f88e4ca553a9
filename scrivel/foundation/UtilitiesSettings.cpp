// The settings helpers of Utilities.h live apart from the rest so that a
// program using only the arithmetic and text helpers does not link the
// settings store (and with it Qt).
#include <cmath>
#include <string>

#include "platform/core/PrivateProfile.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/foundation/Utilities.h"

namespace KE {

bool WriteProfileFloat(CSettingsStore& store, std::string_view section, std::string_view key, double value,
                       double scale) {
    return store.WriteProfileInt(section, key, int(std::lround(value * scale)));
}

double GetProfileFloat(const CSettingsStore& store, std::string_view section, std::string_view key, double def,
                       double scale) {
    const int stored = store.GetProfileInt(section, key, int(std::lround(def * scale)));
    return scale != 0.0 ? stored / scale : def;
}

bool WritePrivateProfileInt(const char* section, const char* key, int value, const std::string& file) {
    const std::string text = std::to_string(value);
    return WritePrivateProfileString(section, key, text.c_str(), file);
}

}  // namespace KE
