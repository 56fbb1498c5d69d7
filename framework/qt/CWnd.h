// SPDX-License-Identifier: MIT
#pragma once
// CWnd: a window of the framework, drawn by a Qt widget.
//
// Each CWnd creates one widget (its kind follows the window class, see CreateWidget) and
// receives that widget's events as window messages through its message map:
//   WM_CREATE       once, from Create(), after the widget exists
//   WM_SIZE         after every size change, (size type, width, height)
//   WM_RBUTTONDOWN  a right button press, (key flags, point in client coordinates)
//   WM_CONTEXTMENU  the Menu key or Shift+F10 in the window, (the window, point in screen
//                   coordinates): below the caret of a window that has one (a text, the
//                   current item of a list), else at the window's top left corner. Windows
//                   leaves the placing of a menu opened from the keyboard to the handler
//                   (-1, -1); here the framework, which knows the caret, places it. Without a
//                   row the message goes on to the parent window, and the key is spent.
//   WM_COMMAND      a command or a child control's notification, OnCommand()
// A handler may call Default() to run the widget's own handling of the message at that
// point; a message that no row holds gets that handling too (DefWindowProc).
//
// Style flags keep their values; Create() turns them into widget properties (visibility,
// scroll bars, read-only, ...). The CWnd object and its widget live together: destroying
// the object destroys the widget, and a widget destroyed by its parent leaves the object
// without a window (GetSafeHwnd() null). Views and frames delete their objects with their
// windows (m_bAutoDelete). However the window goes (DestroyWindow, its widget destroyed by
// Qt, the object destroyed, a Create that fails), it goes through one path, TearDown.

#include <functional>

#include "framework/CCmdTarget.h"
#include "framework/CString.h"
#include "framework/WinDefs.h"

class QEvent;
class QObject;
class QWidget;
class CFrameWnd;
class CDocument;
class CDocTemplate;
class CView;
class CWnd;

// What the framework passes to the windows it creates for a document: the document, the
// view class to create and the frame.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;

    // Creates the window as a child of pParentWnd (or a top-level window when null) with the
    // style, rectangle (in the parent's client coordinates) and child number. Calls
    // PreCreateWindow first and sends WM_CREATE last; FALSE when either refuses (the window
    // is then destroyed again).
    virtual BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const CRect& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    virtual BOOL CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                          const CRect& rect, CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    // Called by Create() with the creation parameters; may change them. TRUE to go on.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Destroys the widget, then calls PostNcDestroy. FALSE when there is no window.
    virtual BOOL DestroyWindow();

    [[nodiscard]] QWidget* GetSafeHwnd() const { return m_pWidget; }
    [[nodiscard]] UINT GetDlgCtrlID() const { return m_nID; }
    [[nodiscard]] DWORD GetStyle() const { return m_dwStyle; }
    [[nodiscard]] CWnd* GetParent() const;
    // The nearest frame window among the ancestors (not this window itself).
    [[nodiscard]] CFrameWnd* GetParentFrame() const;
    // The child window with the number, or null.
    [[nodiscard]] CWnd* GetDlgItem(int nID) const;

    void GetClientRect(CRect* pRect) const;
    void ClientToScreen(CPoint* pPoint) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(const CRect& rect, BOOL bRepaint = TRUE);
    void Invalidate(BOOL bErase = TRUE);
    // The keys go to the window.
    void SetFocus();
    BOOL ShowWindow(int nCmdShow);
    void UpdateWindow();
    // The caption of a top-level window; the text of a control.
    virtual void SetWindowText(const CString& strText);
    [[nodiscard]] virtual CString GetWindowText() const;
    // The name a screen reader gives the window (and the longer description it may read
    // after it), where the window's text does not name it: a list, a text pane. The
    // framework's own addition; Windows takes them from the window's accessible object.
    void SetAccessibleName(const CString& strName);
    void SetAccessibleDescription(const CString& strDescription);

    // A message box owned by this window; an empty caption gives the application title.
    int MessageBox(const CString& strText, const CString& strCaption = CString(), UINT nType = MB_OK);

    // Delivers a message to this window's map (WM_COMMAND through OnCommand).
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // This window as a frame window, or null.
    [[nodiscard]] virtual CFrameWnd* AsFrameWnd() { return nullptr; }

    // The CWnd of a widget, or of its nearest ancestor that has one; null when none.
    static CWnd* FromWidget(const QWidget* pWidget);
    // The CWnd of exactly this widget, or null.
    static CWnd* FromHandle(const QWidget* pWidget);

    // Routes a Qt event of the widget (or of its viewport) as a window message. Returns
    // whether the event was handled; handling runs the widget's own code only through
    // Default() or DefWindowProc. Called by the framework's widgets.
    bool DispatchWidgetEvent(QEvent* pEvent, const std::function<bool()>& widgetDefault);

    // Binds an existing widget (made by someone else, e.g. a dialog's control) to this
    // object, so that it gets the widget's messages that the widget reports. A window that
    // held the widget before lets go of it; the widget stays.
    void Attach(QWidget* pWidget, UINT nID);

protected:
    // Makes the widget. Window classes: "LISTBOX", "RICHEDIT", "EDIT", "BUTTON", "STATIC"
    // and the framework's own windows, which override this. The default is a plain widget.
    virtual QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* pParent);
    // Turns the style flags into properties of the new widget.
    virtual void ApplyStyle(const CREATESTRUCT& cs);

    // The map first, then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The widget's own handling of the current message.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Inside a handler: the default handling of the message being handled.
    LRESULT Default();
    // WM_COMMAND: a command (code CN_COMMAND) or a child's notification, through OnCmdMsg.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Called after the window is gone (DestroyWindow, or the widget destroyed by Qt), not
    // when the object is destroyed first; views and frames delete themselves here.
    virtual void PostNcDestroy();

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
    void OnRButtonDown(UINT nFlags, CPoint point);

    bool m_bAutoDelete = false;

private:
    // Who ends the window.
    enum class Ending {
        object,        // the object is destroyed, or its Create failed: it stays its owner's
        destroyCall,   // DestroyWindow
        widgetGone,    // Qt is destroying the widget (its parent went, or it was closed)
    };
    // The one tear-down path: the object stops being the main window, the widget leaves the
    // widget map (so its destruction no longer reaches this object) and is deleted unless
    // Qt is already destroying it; PostNcDestroy follows unless the object itself is going.
    void TearDown(Ending ending);

    QWidget* m_pWidget = nullptr;
    UINT m_nID = 0;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    // The widget's own handling of the message being dispatched, for Default().
    const std::function<bool()>* m_pCurrentDefault = nullptr;
    UINT m_nCurrentMessage = 0;
    bool m_bDefaultDone = false;
    bool m_bDefaultResult = false;
};
