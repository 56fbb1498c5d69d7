// SPDX-License-Identifier: MIT
#include "framework/qt/DockAreas.h"

#include "framework/WinDefs.h"

namespace {

// Translates CBRS_ALIGN_ bits into toolbar areas through one table: ToolBarAreasOf collects the
// area of each bit set in the style, while ToolBarAreaOf stops at its first match, so the order of
// kEdges decides when several bits are set.
struct Edge {
    DWORD align;
    Qt::ToolBarArea area;
};

// In the order in which ToolBarAreaOf prefers them.
constexpr Edge kEdges[] = {
    {CBRS_ALIGN_BOTTOM, Qt::BottomToolBarArea},
    {CBRS_ALIGN_LEFT, Qt::LeftToolBarArea},
    {CBRS_ALIGN_RIGHT, Qt::RightToolBarArea},
    {CBRS_ALIGN_TOP, Qt::TopToolBarArea},
};

}  // namespace

Qt::ToolBarAreas afx::ToolBarAreasOf(DWORD dwStyle)
{
    Qt::ToolBarAreas areas;
    for (const Edge& edge : kEdges) {
        if (dwStyle & edge.align)
            areas |= edge.area;
    }
    return areas;
}

Qt::ToolBarArea afx::ToolBarAreaOf(DWORD dwStyle)
{
    for (const Edge& edge : kEdges) {
        if (dwStyle & edge.align)
            return edge.area;
    }
    return Qt::TopToolBarArea;
}
