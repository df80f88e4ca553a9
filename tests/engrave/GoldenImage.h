#pragma once
// The engraving tests' golden images live beside this folder's golden/.
#include "tests/GoldenImage.h"

namespace KE::test {

inline void CheckAgainstGolden(const QImage& image, const char* name) {
    CheckAgainstGoldenIn(KE_TEST_DATA_DIR "/../engrave/golden", image, name);
}

}  // namespace KE::test
