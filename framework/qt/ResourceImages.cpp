// SPDX-License-Identifier: MIT
#include "framework/qt/ResourceImages.h"

#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The standard 16-colour palette, indexed by the hex digit of a pixel.
constexpr QRgb kPalette[16] = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};
// Index of 0xFFC0C0C0 in kPalette, the one entry that a caller can have replaced.
constexpr int kLightGrey = 7;

// The palette index of a pixel character; nothing for '.' (transparent) and anything else.
std::optional<int> ColourIndex(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return std::nullopt;
}

// Starts from a fully transparent image and sets just the pixels that hold a hex digit, so '.',
// unknown characters, null rows and the missing end of a short row stay transparent. Without
// positive dimensions the result is a null image.
QImage Draw(const BitmapResource& bitmap, std::optional<QRgb> lightGrey)
{
    if (bitmap.width <= 0 || bitmap.height <= 0)
        return QImage();
    QImage image(bitmap.width, bitmap.height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < bitmap.height; ++y) {
        const char* row = bitmap.rows ? bitmap.rows[y] : nullptr;
        if (!row)
            continue;
        // Stops at the row's end or the image's edge, whichever comes first: with a width of 16, a
        // row of 10 characters sets at most x = 0 to 9.
        const int n = std::min(bitmap.width, static_cast<int>(std::strlen(row)));
        for (int x = 0; x < n; ++x) {
            const std::optional<int> index = ColourIndex(row[x]);
            if (!index)
                continue;
            image.setPixel(x, y, *index == kLightGrey && lightGrey ? *lightGrey : kPalette[*index]);
        }
    }
    return image;
}

}  // namespace

namespace afx {

QImage ImageFromBitmap(const BitmapResource& bitmap)
{
    return Draw(bitmap, std::nullopt);
}

QImage ImageFromBitmap(const BitmapResource& bitmap, const QColor& lightGrey)
{
    return Draw(bitmap, lightGrey.rgba());
}

QIcon LoadIcon(UINT nID)
{
    QIcon icon;
    if (const IconResource* pIcon = AfxFindIcon(nID)) {
        for (const BitmapResource& image : pIcon->images)
            icon.addPixmap(QPixmap::fromImage(ImageFromBitmap(image)));
    }
    return icon;
}

QPixmap LoadIconPixmap(UINT nID, int nSize)
{
    const IconResource* pIcon = AfxFindIcon(nID);
    if (!pIcon || pIcon->images.empty())
        return QPixmap();
    const BitmapResource* pLargest = &pIcon->images.front();
    for (const BitmapResource& image : pIcon->images) {
        if (image.width == nSize && image.height == nSize)
            return QPixmap::fromImage(ImageFromBitmap(image));
        // Kept in case no image has the exact size. The comparison is by area, and on a tie the
        // earlier image stays: from images of 16, 32 and 48 pixels, a request for 24 scales the 48
        // one down.
        if (image.width * image.height > pLargest->width * pLargest->height)
            pLargest = &image;
    }
    return QPixmap::fromImage(
        ImageFromBitmap(*pLargest).scaled(nSize, nSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

std::vector<QIcon> ToolBarImages(const ToolBarResource& toolbar)
{
    std::vector<QIcon> icons;
    // With a width of zero the loop below would not advance.
    if (toolbar.buttonWidth <= 0)
        return icons;
    const QColor buttonFace = QGuiApplication::palette().color(QPalette::Button);
    const QImage strip = ImageFromBitmap(toolbar.bitmap, buttonFace);
    // copy() fills whatever lies outside the strip with transparent pixels; the limit keeps such
    // rows out of the icons.
    const int height = std::min(toolbar.buttonHeight, toolbar.bitmap.height);
    // Takes whole buttons only: a bitmap 100 pixels wide with 16-pixel buttons gives 6 icons, and
    // the last 4 pixels are left out.
    for (int x = 0; x + toolbar.buttonWidth <= toolbar.bitmap.width; x += toolbar.buttonWidth)
        icons.emplace_back(QPixmap::fromImage(strip.copy(x, 0, toolbar.buttonWidth, height)));
    return icons;
}

}  // namespace afx
