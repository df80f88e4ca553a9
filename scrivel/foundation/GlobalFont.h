#pragma once
// CGlobalFont: one distinct resolved font of the process, with its device
// fonts made lazily per zoom of the drawing context (CZoomFont).
#include <memory>
#include <vector>

#include <QFont>

#include "platform/core/Types.h"
#include "scrivel/foundation/FontDescription.h"

namespace KE {

// A device font for one zoom key, and the logical height of the digit 0 in it.
struct CZoomFont {
    LONG key[3] = {0, 0, 0};
    bool created = false;
    QFont font;
    LONG digitHeight = 0;
};

using CZoomFontArray = std::vector<std::unique_ptr<CZoomFont>>;

class CGlobalFont {
public:
    explicit CGlobalFont(const CFontDescription& description) : m_description(description) {}

    const CFontDescription& GetDescription() const { return m_description; }
    CZoomFontArray& GetZoomFonts() { return m_zoomFonts; }

private:
    CFontDescription m_description;
    CZoomFontArray m_zoomFonts;
};

}  // namespace KE
