// SPDX-License-Identifier: MIT
#pragma once
// CFrameWnd: a main window with a menu bar, toolbars, a status bar and a client area.
//
// Command routing. A command from a menu item, a toolbar button or an accelerator key is
// carried out by ExecuteCommand():
//   1. Its enabling handler is asked first (CCmdUI through the same route as the command);
//      a command that the handler disables is not carried out.
//   2. The command is offered to the active view, which offers it to its document;
//   3. then to the frame's own message map;
//   4. then to the application object.
// The first map that holds the command handles it ("handled" means a row matched); a
// command that no map holds does nothing. The view comes first because the command acts on
// what the user is looking at; the application last because it knows no window.
//
// Enabling is shown where the user sees it: popup menu items when their popup opens,
// toolbar buttons when the program is idle. A command item standing directly in the menu
// bar is never greyed, but the enabling handler still decides whether it runs.
//
// The frame's accelerator table is translated before the focused control sees the key: a
// key of the table becomes its command, whether or not a map handles the command
// (AcceleratorKeys.h says how a key matches). F10 alone, which no table holds, opens the menu
// bar's first menu, as in the desktop programs of Linux, so that every command of the menus
// is reached from the keyboard.

#include <memory>
#include <vector>

#include "framework/qt/CWnd.h"

class CControlBar;
class CDocument;
class CView;
class QAction;
class QKeyEvent;
class QMainWindow;
class QMenu;

class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
    DECLARE_MESSAGE_MAP()
public:
    CFrameWnd();
    ~CFrameWnd() override;

    CFrameWnd* AsFrameWnd() override { return this; }

    // Creates the frame from resource nIDResource: its menu, accelerator table, icon and
    // the window title (the first field of the document string of that number).
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW, CWnd* pParentWnd = nullptr,
                           CCreateContext* pContext = nullptr);

    // Called while the frame is created (from its OnCreate) to make the client area. The
    // default makes one view of the context's view class. FALSE makes the creation fail.
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);

    [[nodiscard]] CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* pViewNew);
    [[nodiscard]] CDocument* GetActiveDocument() const;

    // The caption: the document's title, " - " and the window title.
    virtual void OnUpdateFrameTitle();
    // Makes pView (or the view numbered AFX_IDW_PANE_FIRST) active, sends every view of
    // the document its initial update and shows the frame when bMakeVisible.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    // Shows the frame and brings it to the front.
    void ActivateFrame(int nCmdShow = -1);

    // Docking: edges that accept bars, and placing a bar at the edge its style names.
    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, const CRect* lpRect = nullptr);

    // Routing: the active view (and its document), the frame, the application.
    BOOL OnCmdMsg(UINT nID, UINT nCode, void* pExtra) override;

    // Carries out a command as a menu item, a button or a key does (see above). Returns
    // whether it was carried out.
    bool ExecuteCommand(UINT nID);
    // What the command's enabling handler says; enabled when none answers.
    bool IsCommandEnabled(UINT nID);
    // Brings the toolbars' buttons and the status bar's indicators up to date; the
    // application calls it when it is idle.
    void OnIdleUpdateCmdUI();

    // The first pane of the status bar: a prompt, or the idle text when strText is empty.
    void SetMessageText(const CString& strText);
    // The first pane shows exactly strText, also when it is empty (a menu item without a
    // prompt is highlighted).
    void ShowPrompt(const CString& strText);

    // The client area's window (the splitter), as it is created.
    void SetClientWindow(QWidget* pWidget);
    [[nodiscard]] QMainWindow* GetMainWindow() const;

    // For the framework's bars.
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent) override;
    // Builds the menu and the client area (OnCreateClient); -1 when the client area fails.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void PostNcDestroy() override;

private:
    friend class AfxFrameFilter;
    void BuildMenu();
    bool HandleAcceleratorKey(QObject* pTarget, QEvent* pEvent);
    // F10: the menu bar's first menu opens, its first enabled item highlighted.
    void OpenFirstMenu();
    // While F10's walk along the menu bar rests on a command item of the bar: Left and Right
    // go on along the bar, Enter runs the item, Esc or another key ends the walk. Whether
    // the key was the walk's.
    bool WalkMenuBar(const QKeyEvent& key);
    void ActivateViewOfWidget(QWidget* pWidget);

    UINT m_nIDResource = 0;
    CView* m_pActiveView = nullptr;
    CCreateContext* m_pCreateContext = nullptr;
    std::vector<CControlBar*> m_controlBars;
    bool m_bMenuBarWalk = false;  // F10 opened a menu, and no mouse, Esc or other key came since
    std::unique_ptr<QObject> m_pFilter;
};
