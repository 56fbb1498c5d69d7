// SPDX-License-Identifier: MIT
#include "framework/qt/CSplitterWnd.h"

#include <QSplitter>

#include "framework/qt/AfxWidget.h"
#include "framework/qt/CFrameWnd.h"

// Lays out one row of panes in a QSplitter and keeps a pointer to each by column. CreateStatic
// must come first: it fixes the number of columns and makes the window that CreateView then fills,
// one column per call. GetPane and GetNextPane read the same table, in which a column without a
// view is null.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

CSplitterWnd::CSplitterWnd() = default;

CSplitterWnd::~CSplitterWnd() = default;

QWidget* CSplitterWnd::CreateWidget(const CREATESTRUCT&, QWidget* pParent)
{
    auto* pSplitter = new AfxWidget<QSplitter>(Qt::Horizontal, pParent);
    // Without this the user could drag a split bar until a pane vanished.
    pSplitter->setChildrenCollapsible(false);
    return pSplitter;
}

QSplitter* CSplitterWnd::Splitter() const
{
    return static_cast<QSplitter*>(GetSafeHwnd());
}

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    if (nRows != 1 || nCols < 1 || !pParentWnd)
        return FALSE;
    m_nRows = nRows;
    m_nCols = nCols;
    m_panes.assign(static_cast<std::size_t>(nCols), nullptr);
    CRect rect;
    pParentWnd->GetClientRect(&rect);
    if (!Create(nullptr, nullptr, dwStyle, rect, pParentWnd, nID))
        return FALSE;
    // In a frame the splitter becomes the client window; under another parent it stays an ordinary
    // child.
    if (CFrameWnd* pFrame = pParentWnd->AsFrameWnd())
        pFrame->SetClientWindow(GetSafeHwnd());
    return TRUE;
}

BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* pViewClass, CSize sizeInit,
                              CCreateContext* pContext)
{
    // Before CreateStatic m_nCols is 0, so every column is refused here and m_panes is not indexed
    // out of range. A column that already has a pane is refused too.
    if (row != 0 || col < 0 || col >= m_nCols || m_panes[static_cast<std::size_t>(col)] || !pViewClass)
        return FALSE;
    auto* pWnd = dynamic_cast<CWnd*>(pViewClass->CreateObject());
    if (!pWnd)
        return FALSE;
    if (!pWnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, sizeInit.cx, sizeInit.cy), this,
                      static_cast<UINT>(IdFromRowCol(row, col)), pContext)) {
        delete pWnd;
        return FALSE;
    }
    m_panes[static_cast<std::size_t>(col)] = pWnd;
    QSplitter* pSplitter = Splitter();
    // Create the columns from left to right: QSplitter's indexes match the column numbers only
    // when the lower columns are already in.
    pSplitter->insertWidget(col, pWnd->GetSafeHwnd());
    // The first column keeps its width; the others take what the frame gains or loses.
    pSplitter->setStretchFactor(col, col == 0 ? 0 : 1);
    if (col == 0)
        m_nFirstWidth = sizeInit.cx;
    // Each call sets all the widths anew, from the remembered first width. With two columns and a
    // width of 200 the list is {200, 1048576}; the equal large numbers give the later columns like
    // shares of what is left.
    QList<int> sizes{m_nFirstWidth};
    for (int i = 1; i < pSplitter->count(); ++i)
        sizes.append(1 << 20);
    pSplitter->setSizes(sizes);
    return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    if (row != 0 || col < 0 || col >= m_nCols)
        return nullptr;
    return m_panes[static_cast<std::size_t>(col)];
}

CWnd* CSplitterWnd::GetNextPane(const CWnd* pWnd, bool bPrevious) const
{
    for (int i = 0; i < m_nCols; ++i) {
        if (m_panes[static_cast<std::size_t>(i)] == pWnd) {
            // Adding m_nCols - 1 steps back without going negative: with three columns, the one
            // before column 0 is (0 + 2) % 3 = 2, and the one after column 2 is 3 % 3 = 0.
            const int next = (i + (bPrevious ? m_nCols - 1 : 1)) % m_nCols;
            return m_panes[static_cast<std::size_t>(next)];
        }
    }
    return nullptr;
}
