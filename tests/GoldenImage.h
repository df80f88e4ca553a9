#pragma once
// Pages drawn by tests compared with committed golden images within a small
// tolerance: a tile of 32 x 32 pixels may hold a few clearly different pixels,
// so another FreeType release passes while a glyph moved by one pixel does
// not. KE_UPDATE_GOLDEN=1 writes the images instead; either way the image is
// also written into the build folder for a reader to open.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace KE::test {

struct SGoldenDifference {
    int worstTile = 0;
    QPoint where;
};

// The tile of 32 pixels with the most pixels that differ clearly.
inline SGoldenDifference CompareGolden(const QImage& a, const QImage& b) {
    constexpr int kTile = 32, kThreshold = 96;
    SGoldenDifference d;
    for (int ty = 0; ty < a.height(); ty += kTile)
        for (int tx = 0; tx < a.width(); tx += kTile) {
            int n = 0;
            for (int y = ty; y < std::min(ty + kTile, a.height()); ++y)
                for (int x = tx; x < std::min(tx + kTile, a.width()); ++x) {
                    const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                    const int diff = std::max(
                        {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
                    if (diff > kThreshold) ++n;
                }
            if (n > d.worstTile) d = {n, QPoint(tx, ty)};
        }
    return d;
}

inline void CheckAgainstGoldenIn(const char* goldenDir, const QImage& image, const char* name) {
    const QString file = QString::fromLatin1(name) + ".png";
    ASSERT_TRUE(image.save(file)) << "cannot write " << name;
    const QString golden = QDir(QString::fromUtf8(goldenDir)).filePath(file);
    if (qEnvironmentVariableIntValue("KE_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(image.save(golden)) << golden.toStdString();
        return;
    }
    QImage expected(golden);
    ASSERT_FALSE(expected.isNull()) << "no golden image " << golden.toStdString();
    expected = expected.convertToFormat(image.format());
    ASSERT_EQ(expected.size(), image.size());
    const SGoldenDifference d = CompareGolden(image, expected);
    EXPECT_LE(d.worstTile, 6) << name << ".png differs from the golden image in the tile at (" << d.where.x() << ", "
                              << d.where.y() << "); it was written to "
                              << QFileInfo(file).absoluteFilePath().toStdString();
}

}  // namespace KE::test
