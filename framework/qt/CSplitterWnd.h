// SPDX-License-Identifier: MIT
#pragma once
// CSplitterWnd: a static splitter of one row and several columns, each column a view made
// by run-time class. The first column keeps its width when the frame is resized; the others
// share the rest. The user can move the split bars; nothing of their place is kept.

#include <vector>

#include "framework/qt/CWnd.h"

class QSplitter;

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd();
    ~CSplitterWnd() override;

    // Creates the splitter window in pParentWnd (a frame's client area). Only one row is
    // supported; FALSE for other shapes.
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST);
    // Creates the pane at (row, col) from the run-time class (a CWnd class), with the
    // initial size and the creation context; its child number is IdFromRowCol(row, col).
    BOOL CreateView(int row, int col, const CRuntimeClass* pViewClass, CSize sizeInit, CCreateContext* pContext);

    [[nodiscard]] CWnd* GetPane(int row, int col) const;
    [[nodiscard]] static int IdFromRowCol(int row, int col) { return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col; }
    // The pane after (or before) pWnd, wrapping round.
    [[nodiscard]] CWnd* GetNextPane(const CWnd* pWnd, bool bPrevious) const;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override;

private:
    [[nodiscard]] QSplitter* Splitter() const;

    int m_nRows = 0;
    int m_nCols = 0;
    int m_nFirstWidth = 100;
    std::vector<CWnd*> m_panes;
};
