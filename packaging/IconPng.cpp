// SPDX-License-Identifier: MIT
// Writes the application icon as a PNG of the desktop's icon theme, from the same pixel art
// as the window's icon. Usage: korvalent_icon_png SIZE FILE
//
// The art is drawn at 32 and 16 pixels. A size is made from the largest drawing whose side
// divides it, each pixel repeated as a square block (16, 32, 48 = 16 x 3, 128 = 32 x 4), so
// the theme's icons stay sharp and keep the art's 16 colours. A size that no drawing divides
// is refused rather than blurred.

#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "framework/qt/ResourceImages.h"
#include "res/ProgramResources.h"
#include "res/ResourceIds.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvalent_icon_png SIZE FILE\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    AfxSetResources(&res::ProgramResources());
    const IconResource* pIcon = AfxFindIcon(IDR_MAINFRAME);
    const BitmapResource* pSource = nullptr;
    for (const BitmapResource& image : pIcon ? pIcon->images : std::span<const BitmapResource>()) {
        if (image.width == image.height && size > 0 && size % image.width == 0 &&
            (!pSource || image.width > pSource->width))
            pSource = &image;
    }
    if (!pSource) {
        std::fprintf(stderr, "korvalent_icon_png: no drawing of the icon scales to %s pixels\n", argv[1]);
        return 1;
    }
    // Nearest-neighbour scaling by a whole factor repeats every pixel exactly.
    const QImage icon =
        afx::ImageFromBitmap(*pSource).scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "korvalent_icon_png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
