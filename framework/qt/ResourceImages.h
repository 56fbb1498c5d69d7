// SPDX-License-Identifier: MIT
#pragma once
// The resources' pixel art as Qt images: icons, the toolbar's button images and the
// pictures of dialogs. Needs a QGuiApplication for the pixmaps and icons.

#include <vector>

#include "framework/ResourceTables.h"

class QColor;
class QIcon;
class QImage;
class QPixmap;

namespace afx {

// The bitmap in the standard 16-colour palette (ARGB32); '.' is transparent, and so is a
// pixel that a short row leaves out.
[[nodiscard]] QImage ImageFromBitmap(const BitmapResource& bitmap);
// The same with light grey (7) drawn in the given colour.
[[nodiscard]] QImage ImageFromBitmap(const BitmapResource& bitmap, const QColor& lightGrey);

// The icon resource with all its sizes; a null icon when there is no such resource.
[[nodiscard]] QIcon LoadIcon(UINT nID);
// Its image of nSize x nSize pixels, or its largest image scaled to that size; a null
// pixmap when there is no such resource.
[[nodiscard]] QPixmap LoadIconPixmap(UINT nID, int nSize);

// One icon per button image of the toolbar's bitmap (its width divided by the button
// width), left to right, light grey drawn in the button-face colour (QPalette::Button).
// Separators have no image.
[[nodiscard]] std::vector<QIcon> ToolBarImages(const ToolBarResource& toolbar);

}  // namespace afx
