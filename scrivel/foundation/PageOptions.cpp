/*
 * Compares page set-ups field by field and converts one between its two margin units in place.
 * ConvertUnits sends the six 16-bit margins through ConvertLength, so the numbers and the stored
 * unit change together.
 */
#include "scrivel/foundation/PageOptions.h"

namespace KE {

static_assert(offsetof(CPageOptions, FirstPageTopMargin) == 12 && offsetof(CPageOptions, Gutter) == 22 &&
                  offsetof(CPageOptions, OddNumberPagesOnLeft) == 24 && sizeof(CPageOptions) == 28,
              "CPageOptions keeps the record's field order and widths");

bool CPageOptions::operator==(const CPageOptions& o) const {
    return PortraitOrientation == o.PortraitOrientation && DevModePaperSize == o.DevModePaperSize &&
           MarginUnits == o.MarginUnits && FirstPageTopMargin == o.FirstPageTopMargin && TopMargin == o.TopMargin &&
           BottomMargin == o.BottomMargin && LeftMargin == o.LeftMargin && RightMargin == o.RightMargin &&
           Gutter == o.Gutter && OddNumberPagesOnLeft == o.OddNumberPagesOnLeft;
}

LONG ConvertLength(LONG fromUnits, LONG value, LONG toUnits) {
    // The cast drops the fraction, so a round trip can lose length: 1 thousandth becomes 2
    // hundredths, and 2 convert back to 0. Other unit pairs return the value unchanged.
    if (fromUnits == 1 && toUnits == 0) return LONG(value * 2.54);
    if (fromUnits == 0 && toUnits == 1) return LONG(value * 0.39370078740157477);
    return value;
}

void CPageOptions::ConvertUnits(LONG newUnits) {
    if (newUnits == MarginUnits) return;
    // Margins are 16-bit: a converted value that would not fit is held at the limit.
    auto convert = [&](std::int16_t& m) {
        LONG v = ConvertLength(MarginUnits, m, newUnits);
        if (v > 32767) v = 32767;
        if (v < -32768) v = -32768;
        m = std::int16_t(v);
    };
    convert(FirstPageTopMargin);
    convert(TopMargin);
    convert(BottomMargin);
    convert(LeftMargin);
    convert(RightMargin);
    convert(Gutter);
    // Set last, because the lambda reads MarginUnits as the source unit for each margin.
    MarginUnits = newUnits;
}

}  // namespace KE
