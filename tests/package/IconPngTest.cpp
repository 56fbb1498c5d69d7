// SPDX-License-Identifier: MIT
// The theme's icons are drawn from the window's icon: each size is the largest drawing
// that divides it, every pixel repeated as a square block, so no colour appears that the
// art does not have and the icon is as sharp as the art.

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include "framework/qt/ResourceImages.h"
#include "res/ProgramResources.h"
#include "res/ResourceIds.h"

namespace {

TEST(IconPngTest, EverySizeIsTheWindowsArtScaledByAWholeFactor)
{
    AfxSetResources(&res::ProgramResources());
    const IconResource* pIcon = AfxFindIcon(IDR_MAINFRAME);
    ASSERT_NE(pIcon, nullptr);
    const auto art = [&](int side) {
        for (const BitmapResource& image : pIcon->images) {
            if (image.width == side)
                return afx::ImageFromBitmap(image);
        }
        return QImage();
    };
    struct Row {
        int size;
        int drawing;  // the side of the drawing it is made from
    };
    const Row kRows[] = {{16, 16}, {32, 32}, {48, 16}, {128, 32}};
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.size);
        const QImage source = art(row.drawing).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(source.isNull());
        const QString file =
            QStringLiteral(KORVALENT_ICON_DIR "/%1x%1/apps/korvalent.png").arg(row.size);
        const QImage icon = QImage(file).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(icon.width(), row.size);
        ASSERT_EQ(icon.height(), row.size);
        const int factor = row.size / row.drawing;
        int nMismatches = 0;
        for (int y = 0; y < row.size; ++y) {
            for (int x = 0; x < row.size; ++x) {
                if (icon.pixel(x, y) != source.pixel(x / factor, y / factor))
                    ++nMismatches;
            }
        }
        EXPECT_EQ(nMismatches, 0);
        // Transparent where the art is: the corners of the magazine drawing.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    }
}

}  // namespace
