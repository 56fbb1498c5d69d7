// SPDX-License-Identifier: MIT
#include "framework/qt/ResourceImages.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/framework/qt/TestResources.h"

namespace {

// Checks how bitmap, icon and toolbar resources turn into Qt images. The bitmaps are text rows
// with one character per pixel: a hex digit picks one of sixteen colours and a dot is transparent.
// Bitmap and toolbar data are built inside the tests, while the icon tests look up the set that
// ResourceFixture registers. Pixel reads results back in one fixed format, so comparisons do not
// depend on how an image is stored.
constexpr UINT kToolBarId = 128;

QRgb Pixel(const QImage& image, int x, int y)
{
    return image.convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}

class ResourceImagesTest : public ResourceFixture {};

TEST_F(ResourceImagesTest, BitmapUsesTheStandardPaletteAndDotIsTransparent)
{
    // The resource carries a height but no length for this array, so a missing row is a null entry
    // and the array still has three.
    const char* const rows[] = {"0123456789ABCDEF", "7.7", nullptr};
    const BitmapResource bitmap{16, 3, rows};
    const QImage image = afx::ImageFromBitmap(bitmap);
    ASSERT_EQ(image.size(), QSize(16, 3));
    const QRgb palette[16] = {
        0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
        0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
    };
    for (int x = 0; x < 16; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(Pixel(image, x, 0), palette[x]);
    }
    EXPECT_EQ(Pixel(image, 0, 1), 0xFFC0C0C0);
    EXPECT_EQ(qAlpha(Pixel(image, 1, 1)), 0);
    // What a short row or a missing one leaves out is transparent.
    EXPECT_EQ(qAlpha(Pixel(image, 3, 1)), 0);
    EXPECT_EQ(qAlpha(Pixel(image, 0, 2)), 0);
}

TEST_F(ResourceImagesTest, LightGreyCanBeDrawnInAnotherColour)
{
    const char* const rows[] = {"778."};
    // Only 7 takes the given colour: 8, the darker grey, keeps its palette entry and the dot stays
    // transparent.
    const QImage image = afx::ImageFromBitmap({4, 1, rows}, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(Pixel(image, 0, 0), 0xFF123456);
    EXPECT_EQ(Pixel(image, 1, 0), 0xFF123456);
    EXPECT_EQ(Pixel(image, 2, 0), 0xFF808080);
    EXPECT_EQ(qAlpha(Pixel(image, 3, 0)), 0);
}

TEST_F(ResourceImagesTest, IconHoldsEverySizeOfItsResource)
{
    const QIcon icon = afx::LoadIcon(kTestIcon);
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    // The small image is blue all over and the large one red with a white corner, so the colour
    // tells which image was drawn.
    EXPECT_EQ(Pixel(icon.pixmap(16, 16).toImage(), 0, 0), 0xFF0000FFU);
    EXPECT_EQ(Pixel(icon.pixmap(32, 32).toImage(), 0, 0), 0xFFFFFFFFU);
    EXPECT_EQ(Pixel(icon.pixmap(32, 32).toImage(), 5, 5), 0xFFFF0000U);
    EXPECT_TRUE(afx::LoadIcon(4242).isNull());
}

TEST_F(ResourceImagesTest, PixmapOfOneSize)
{
    EXPECT_EQ(afx::LoadIconPixmap(kTestIcon, 16).size(), QSize(16, 16));
    EXPECT_EQ(Pixel(afx::LoadIconPixmap(kTestIcon, 16).toImage(), 3, 3), 0xFF0000FFU);
    // A size the resource lacks: its largest image, scaled.
    const QPixmap large = afx::LoadIconPixmap(kTestIcon, 48);
    EXPECT_EQ(large.size(), QSize(48, 48));
    // Red at the centre shows the 32 x 32 image was the source; the 16 x 16 one would give blue.
    EXPECT_EQ(Pixel(large.toImage(), 24, 24), 0xFFFF0000U);
    EXPECT_TRUE(afx::LoadIconPixmap(4242, 32).isNull());
}

TEST_F(ResourceImagesTest, ToolBarGivesOneImagePerButtonInTheButtonFaceColour)
{
    // Five 16 x 18 buttons side by side, each a light grey face with one pixel of its own
    // colour at column 3.
    std::vector<std::string> rows(18);
    const char colours[] = {'1', '2', '4', '9', 'C'};
    for (std::string& row : rows) {
        for (const char colour : colours) {
            std::string button(16, '7');
            button[3] = colour;
            row += button;
        }
    }
    // Collected only once the rows are complete, because appending to a string can move its buffer
    // and invalidate the pointer.
    std::vector<const char*> pointers;
    for (const std::string& row : rows)
        pointers.push_back(row.c_str());
    // Eight slots, of which three are separators without an image. The five buttons take 5 x 16 =
    // 80 columns, the width given below.
    const UINT buttonSlots[] = {1, ID_SEPARATOR, 2, 3, ID_SEPARATOR, 4, ID_SEPARATOR, 5};
    const ToolBarResource toolbar{kToolBarId, 16, 18, buttonSlots, {80, 18, pointers.data()}};

    // The palette belongs to the whole application. It is put back before the first assertion, so
    // a failing ASSERT cannot leave it changed.
    const QPalette oldPalette = QApplication::palette();
    QPalette palette = oldPalette;
    palette.setColor(QPalette::Button, QColor(0x20, 0x40, 0x60));
    QApplication::setPalette(palette);
    const std::vector<QIcon> icons = afx::ToolBarImages(toolbar);
    QApplication::setPalette(oldPalette);

    ASSERT_EQ(icons.size(), 5U);
    // The palette colours of 1, 2, 4, 9 and C, in button order.
    const QRgb expected[] = {0xFF800000, 0xFF008000, 0xFF000080, 0xFFFF0000, 0xFF0000FF};
    for (std::size_t i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage image = icons[i].pixmap(QSize(16, 18)).toImage();
        ASSERT_EQ(image.size(), QSize(16, 18));
        EXPECT_EQ(Pixel(image, 3, 9), expected[i]);
        EXPECT_EQ(Pixel(image, 0, 0), 0xFF204060);
        EXPECT_EQ(Pixel(image, 15, 17), 0xFF204060);
    }
}

}  // namespace
