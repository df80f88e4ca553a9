// Windows colour values as Qt colours and back.
#include <gtest/gtest.h>

#include "scrivel/draw/QtColor.h"

namespace {

TEST(QtColor, RedIsTheLowByteBothWays) {
    constexpr COLORREF c = RGB(0x11, 0x22, 0x33);
    EXPECT_EQ(ColorrefToQColor(RGB(255, 128, 0)), QColor(255, 128, 0));
    EXPECT_EQ(ColorrefToQColor(0x00E0E0), QColor(0xE0, 0xE0, 0x00));
    EXPECT_EQ(QColorToColorref(QColor(0x11, 0x22, 0x33, 0x44)), c);  // alpha dropped
    EXPECT_EQ(QColorToColorref(QColor::fromHsv(0, 255, 255)), RGB(255, 0, 0));
}

}  // namespace
