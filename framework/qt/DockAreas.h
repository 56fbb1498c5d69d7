// SPDX-License-Identifier: MIT
#pragma once
// The frame's edges that CBRS_ALIGN_... flags name, as Qt's toolbar areas. Qt's dock-widget
// areas have the same values, so the frame's docking edges use these too.

#include <Qt>

#include "framework/WinTypes.h"

namespace afx {

// Every edge that dwStyle names.
[[nodiscard]] Qt::ToolBarAreas ToolBarAreasOf(DWORD dwStyle);
// The one edge a bar of style dwStyle is placed at: the bottom, left or right edge (in this
// order) when its style names one, else the top.
[[nodiscard]] Qt::ToolBarArea ToolBarAreaOf(DWORD dwStyle);

}  // namespace afx
