// SPDX-License-Identifier: MIT
#pragma once
// Control bars: the toolbar and the status bar of a frame.

#include <vector>

#include "framework/qt/CWnd.h"

class QAction;
class QLabel;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;
    // The edges this bar may be docked at (CBRS_ALIGN_...).
    void EnableDocking(DWORD dwDockStyle);
    // Brings the bar's enabling state up to date; called when the program is idle.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget);

protected:
    CFrameWnd* m_pDockSite = nullptr;
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    // Creates the toolbar in the frame pParentWnd. CBRS_GRIPPER lets the user drag it to
    // another edge or out into a floating window; CBRS_TOOLTIPS shows the buttons' tooltips;
    // CBRS_FLYBY shows their prompts in the status bar.
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders = CRect(),
                  UINT nID = AFX_IDW_TOOLBAR);
    // Loads the buttons and their images from the toolbar resource; tooltips and prompts
    // from the string table (the text after and before the first "\n" of the command's
    // string). FALSE when there is no such resource.
    BOOL LoadToolBar(UINT nIDResource);

    void OnUpdateCmdUI(CFrameWnd* pTarget) override;
    // The button of a command, for tests and the frame.
    [[nodiscard]] QAction* GetButtonAction(UINT nID) const;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override;

private:
    std::vector<QAction*> m_actions;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    // The panes: ID_SEPARATOR for the stretching message pane, indicator numbers for the
    // others, which show their string while their key lock is on.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    void SetPaneText(int nIndex, const CString& strText);
    [[nodiscard]] CString GetPaneText(int nIndex) const;
    [[nodiscard]] int GetCount() const { return static_cast<int>(m_panes.size()); }

    void OnUpdateCmdUI(CFrameWnd* pTarget) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override;

private:
    std::vector<UINT> m_ids;
    std::vector<QLabel*> m_panes;
};
