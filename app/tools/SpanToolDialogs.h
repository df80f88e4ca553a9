#pragma once
// The dialog the symbol tool opens, as a replaceable slot: the program fills
// it with the real dialog, tests with scripted answers. An unset slot counts
// as cancelled.
#include <functional>

namespace CX {

struct CSpanToolDialogs {
    // "Select Symbol", opened on the code (on "All Symbols" in an add mode,
    // else on the code's own category); false when cancelled, else the code.
    std::function<bool(int& code, bool addMode)> selectSymbol;

    static CSpanToolDialogs& Current() {
        static CSpanToolDialogs dialogs;
        return dialogs;
    }
};

}  // namespace CX
