#pragma once
// CPageOptions: the page set-up of a part (orientation, paper, margin units and margins).
#include <cstddef>
#include <cstdint>

#include "platform/core/Types.h"

namespace KE {

class CPageOptions {
public:
    LONG PortraitOrientation = 1;  // 1 portrait, 0 landscape
    LONG DevModePaperSize = 1;     // the printer's paper-size code (1 letter)
    LONG MarginUnits = 1;          // 1 thousandths of an inch, 0 hundredths of a millimetre
    std::int16_t FirstPageTopMargin = 750;
    std::int16_t TopMargin = 750;
    std::int16_t BottomMargin = 500;
    std::int16_t LeftMargin = 500;
    std::int16_t RightMargin = 500;
    std::int16_t Gutter = 0;
    LONG OddNumberPagesOnLeft = 1;

    CPageOptions() = default;
    void SetDefaults() { *this = CPageOptions(); }
    void CopyFrom(const CPageOptions& o) { *this = o; }
    bool operator==(const CPageOptions& o) const;
    bool operator!=(const CPageOptions& o) const { return !(*this == o); }
    void ConvertUnits(LONG newUnits);
};

// A length between the two margin units (1 thousandths of an inch, 0
// hundredths of a millimetre), truncated toward zero.
LONG ConvertLength(LONG fromUnits, LONG value, LONG toUnits);

}  // namespace KE
