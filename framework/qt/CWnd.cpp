// SPDX-License-Identifier: MIT
#include "framework/qt/CWnd.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "framework/CodePage.h"
#include "framework/MessageBox.h"
#include "framework/qt/AfxWidget.h"
#include "framework/qt/CWinApp.h"
#include "framework/qt/QtText.h"

// Connects framework windows to Qt widgets. CreateEx makes a widget and Attach enters it in a map
// from widget to CWnd, through which parent, child and event lookups go. A widget's event enters
// at DispatchWidgetEvent, becomes a message, and passes through WindowProc to the message map or
// to DefWindowProc, which can run the widget's own handling. The current message and that handling
// are kept in members, so that Default() works from inside a handler. TearDown undoes Attach and
// must take the widget off the map before deleting it.
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace {

// Where a menu opened from the keyboard in the widget stands, in screen coordinates: below
// the caret (Qt::ImCursorRectangle: a text's caret, a list's current item), kept inside
// the widget; its top left corner where it has none.
QPoint KeyboardMenuPoint(const QWidget* pWidget)
{
    const QRect caret = pWidget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // A caret of zero width but real height is invalid to Qt yet not null, so it still places the
    // menu; only zero width and zero height together choose the corner.
    if (!caret.isValid() && caret.isNull())
        return pWidget->mapToGlobal(QPoint(0, 0));
    // In a widget 200 by 100, a caret with left 250 and bottom 99 gives (199, 99). The inner max
    // keeps the upper bound from falling below 0 for an empty widget, which std::clamp does not
    // allow.
    const QPoint below(std::clamp(caret.left(), 0, std::max(0, pWidget->width() - 1)),
                       std::clamp(caret.bottom() + 1, 0, std::max(0, pWidget->height() - 1)));
    return pWidget->mapToGlobal(below);
}

// Never destroyed: windows may still go after static destruction has begun.
std::unordered_map<const QWidget*, CWnd*>& WidgetMap()
{
    static auto* map = new std::unordered_map<const QWidget*, CWnd*>;
    return *map;
}

}  // namespace

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // Ending::object leaves out PostNcDestroy, which could delete the object a second time. After
    // an auto-delete m_pWidget is already null, so this call finds no widget to end.
    TearDown(Ending::object);
}

CWnd* CWnd::FromHandle(const QWidget* pWidget)
{
    auto& map = WidgetMap();
    // find, not operator[], so that asking about an unknown widget adds no null entry to the map.
    const auto it = map.find(pWidget);
    return it == map.end() ? nullptr : it->second;
}

CWnd* CWnd::FromWidget(const QWidget* pWidget)
{
    // The walk starts at the widget itself, so a scroll area's viewport or another plain Qt child
    // leads to the window around it.
    for (const QWidget* p = pWidget; p; p = p->parentWidget()) {
        if (CWnd* pWnd = FromHandle(p))
            return pWnd;
    }
    return nullptr;
}

void CWnd::Attach(QWidget* pWidget, UINT nID)
{
    // The earlier holder loses its pointer, so its own TearDown will not delete a widget that now
    // belongs to this object. Its map entry is overwritten below.
    if (CWnd* pPrevious = FromHandle(pWidget); pPrevious && pPrevious != this)
        pPrevious->m_pWidget = nullptr;
    m_pWidget = pWidget;
    m_nID = nID;
    WidgetMap()[pWidget] = this;
    // Only while the widget is on the map as this object's does its destruction concern
    // this object; other connections to the signal (a template's, say) stay.
    QObject::connect(pWidget, &QObject::destroyed, pWidget, [this, pWidget] {
        // The widget is already in its destructor here, so its pointer serves just as a map key.
        if (FromHandle(pWidget) == this)
            TearDown(Ending::widgetGone);
    });
}

void CWnd::TearDown(Ending ending)
{
    if (CWinApp* pApp = AfxGetApp(); pApp && pApp->m_pMainWnd == this)
        pApp->m_pMainWnd = nullptr;
    // Cleared before anything else can run, so a nested or repeated TearDown stops at the null
    // test.
    QWidget* pWidget = std::exchange(m_pWidget, nullptr);
    if (!pWidget)
        return;
    // Must come before the delete: the destroyed signal then finds no entry for this object and
    // does not start a second tear-down.
    WidgetMap().erase(pWidget);
    if (ending != Ending::widgetGone)
        delete pWidget;
    // Must stay last, since PostNcDestroy may delete this object.
    if (ending != Ending::object)
        PostNcDestroy();
}

void CWnd::PostNcDestroy()
{
    // An object with this flag must have been made with new, and callers must not touch it once
    // its window has gone.
    if (m_bAutoDelete)
        delete this;
}

BOOL CWnd::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const CRect& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                    const CRect& rect, CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    CREATESTRUCT cs;
    cs.lpCreateParams = pContext;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.Width();
    cs.cy = rect.Height();
    cs.style = dwStyle;
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    // Runs before a widget exists, so a refusal leaves nothing to undo. The steps below read cs,
    // not the arguments, so changes made to the style, size or title take effect.
    if (!PreCreateWindow(cs))
        return FALSE;

    QWidget* pParentWidget = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
    QWidget* pWidget = CreateWidget(cs, pParentWidget);
    if (!pWidget)
        return FALSE;
    m_dwStyle = cs.style;
    m_dwExStyle = cs.dwExStyle;
    // Attach comes before ApplyStyle and WM_CREATE, because both the style code and the handlers
    // reach the widget through m_pWidget.
    Attach(pWidget, nID);
    pWidget->setProperty("afxStyle", QVariant::fromValue(static_cast<uint>(cs.style)));
    pWidget->setProperty("afxExStyle", QVariant::fromValue(static_cast<uint>(cs.dwExStyle)));
    if (cs.lpszName)
        pWidget->setWindowTitle(afx::ToQString(CString(cs.lpszName)));
    // A child takes the rectangle as it is. A top-level window takes just the size, and only when
    // both sides are positive; its x and y are not used.
    if (pParentWidget)
        pWidget->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
    else if (cs.cx > 0 && cs.cy > 0)
        pWidget->resize(cs.cx, cs.cy);
    ApplyStyle(cs);

    // Only -1 stops the creation; any other result, 0 included, lets it go on.
    if (WindowProc(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        TearDown(Ending::object);  // the object stays its creator's
        return FALSE;
    }
    // Child windows show as their style says; top-level windows when they are told to.
    if (pParentWidget && (cs.style & WS_VISIBLE))
        pWidget->show();
    return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

QWidget* CWnd::CreateWidget(const CREATESTRUCT&, QWidget* pParent)
{
    return new AfxWidget<QWidget>(pParent);
}

void CWnd::ApplyStyle(const CREATESTRUCT& cs)
{
    // A QAbstractScrollArea is also a QFrame, so such a widget gets both its scroll bar policy and
    // its frame here.
    if (auto* pArea = qobject_cast<QAbstractScrollArea*>(m_pWidget)) {
        pArea->setVerticalScrollBarPolicy((cs.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        pArea->setHorizontalScrollBarPolicy((cs.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
    }
    if (auto* pFrame = qobject_cast<QFrame*>(m_pWidget)) {
        // The extended edge styles win over WS_BORDER when both are set.
        if (cs.dwExStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE))
            pFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        else if (cs.style & WS_BORDER)
            pFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
        else
            pFrame->setFrameStyle(QFrame::NoFrame);
    }
}

BOOL CWnd::DestroyWindow()
{
    if (!m_pWidget)
        return FALSE;
    // The object may be deleted by this call, so no member may be used after it.
    TearDown(Ending::destroyCall);
    return TRUE;
}

CWnd* CWnd::GetParent() const
{
    // Plain Qt widgets in between are skipped, so this is the nearest ancestor that has a CWnd.
    return m_pWidget ? FromWidget(m_pWidget->parentWidget()) : nullptr;
}

CFrameWnd* CWnd::GetParentFrame() const
{
    for (CWnd* p = GetParent(); p; p = p->GetParent()) {
        if (CFrameWnd* pFrame = p->AsFrameWnd())
            return pFrame;
    }
    return nullptr;
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    if (!m_pWidget)
        return nullptr;
    // findChildren searches all levels. The GetParent test rejects a grandchild with the same
    // number but still accepts a child that sits inside a plain Qt widget.
    for (QWidget* pChild : m_pWidget->findChildren<QWidget*>()) {
        CWnd* pWnd = FromHandle(pChild);
        if (pWnd && pWnd->m_nID == static_cast<UINT>(nID) && pWnd->GetParent() == this)
            return pWnd;
    }
    return nullptr;
}

void CWnd::GetClientRect(CRect* pRect) const
{
    *pRect = m_pWidget ? CRect(0, 0, m_pWidget->width(), m_pWidget->height()) : CRect();
}

void CWnd::ClientToScreen(CPoint* pPoint) const
{
    if (!m_pWidget)
        return;
    // A scroll area's client coordinates start at its viewport, which lies inside the frame.
    QWidget* pClient = m_pWidget;
    if (auto* pArea = qobject_cast<QAbstractScrollArea*>(m_pWidget))
        pClient = pArea->viewport();
    const QPoint global = pClient->mapToGlobal(QPoint(pPoint->x, pPoint->y));
    *pPoint = CPoint(global.x(), global.y());
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    if (!m_pWidget)
        return;
    m_pWidget->setGeometry(x, y, nWidth, nHeight);
    if (bRepaint)
        m_pWidget->update();
}

void CWnd::MoveWindow(const CRect& rect, BOOL bRepaint)
{
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), bRepaint);
}

void CWnd::Invalidate(BOOL)
{
    if (!m_pWidget)
        return;
    // The content of a scroll area is painted on its viewport, a separate widget that needs its
    // own request.
    m_pWidget->update();
    if (auto* pArea = qobject_cast<QAbstractScrollArea*>(m_pWidget))
        pArea->viewport()->update();
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_pWidget)
        return FALSE;
    // Qt reports a shown child of a hidden parent as not visible, so the result can be FALSE for
    // it.
    const BOOL wasVisible = m_pWidget->isVisible();
    m_pWidget->setVisible(nCmdShow != SW_HIDE);
    return wasVisible;
}

void CWnd::UpdateWindow()
{
    // repaint draws at once, where update would wait for the event loop.
    if (m_pWidget)
        m_pWidget->repaint();
}

void CWnd::SetFocus()
{
    if (m_pWidget)
        m_pWidget->setFocus(Qt::OtherFocusReason);
}

void CWnd::SetAccessibleName(const CString& strName)
{
    if (m_pWidget)
        m_pWidget->setAccessibleName(afx::ToQString(strName));
}

void CWnd::SetAccessibleDescription(const CString& strDescription)
{
    if (m_pWidget)
        m_pWidget->setAccessibleDescription(afx::ToQString(strDescription));
}

void CWnd::SetWindowText(const CString& strText)
{
    if (m_pWidget)
        m_pWidget->setWindowTitle(afx::ToQString(strText));
}

CString CWnd::GetWindowText() const
{
    return m_pWidget ? afx::FromQString(m_pWidget->windowTitle()) : CString();
}

int CWnd::MessageBox(const CString& strText, const CString& strCaption, UINT nType)
{
    return AfxShowMessageBox(strText, strCaption, nType, this);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return WindowProc(message, wParam, lParam);
}

bool CWnd::DispatchWidgetEvent(QEvent* pEvent, const std::function<bool()>& widgetDefault)
{
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    switch (pEvent->type()) {
    case QEvent::Resize: {
        const QSize size = static_cast<QResizeEvent*>(pEvent)->size();
        message = WM_SIZE;
        // Width goes in the low word and height in the high word: 300 by 200 gives 200 * 65536 +
        // 300 = 13107500.
        lParam = MAKELPARAM(size.width(), size.height());
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* pMouse = static_cast<QMouseEvent*>(pEvent);
        if (pMouse->button() != Qt::RightButton)
            return widgetDefault();
        message = WM_RBUTTONDOWN;
        const QPoint pos = pMouse->position().toPoint();
        lParam = MAKELPARAM(pos.x(), pos.y());
        break;
    }
    case QEvent::KeyPress: {
        if (!afx::IsContextMenuKey(*static_cast<QKeyEvent*>(pEvent)))
            return widgetDefault();
        message = WM_CONTEXTMENU;
        // Stays the window where the key was pressed, even when the message climbs to a parent.
        wParam = reinterpret_cast<WPARAM>(this);
        const QPoint pos = KeyboardMenuPoint(m_pWidget);
        lParam = MAKELPARAM(pos.x(), pos.y());
        break;
    }
    default:
        return widgetDefault();
    }

    // Handlers may dispatch further messages: keep the outer message's default.
    const std::function<bool()>* pOuterDefault = m_pCurrentDefault;
    const UINT nOuterMessage = m_nCurrentMessage;
    const bool bOuterDone = m_bDefaultDone;
    const bool bOuterResult = m_bDefaultResult;
    // Points at the caller's function, which need not outlive this call, so the outer pointer is
    // put back before returning.
    m_pCurrentDefault = &widgetDefault;
    m_nCurrentMessage = message;
    m_bDefaultDone = false;
    m_bDefaultResult = false;
    // The LRESULT is dropped; the two flags set by DefWindowProc decide what is returned. If the
    // widget's handling ran and gave false, the result is false; if it never ran, as with
    // WM_CONTEXTMENU, the result is true.
    WindowProc(message, wParam, lParam);
    // The message went to this window alone: a press that the widget's own handling left
    // ignored must not travel on to the parent widget (and be dispatched again there).
    if (message == WM_RBUTTONDOWN || message == WM_CONTEXTMENU)
        pEvent->accept();
    // A handler that did not ask for the widget's own handling has consumed the event.
    const bool result = m_bDefaultDone ? m_bDefaultResult : true;
    m_pCurrentDefault = pOuterDefault;
    m_nCurrentMessage = nOuterMessage;
    m_bDefaultDone = bOuterDone;
    m_bDefaultResult = bOuterResult;
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        return OnCommand(wParam, lParam) ? 0 : DefWindowProc(message, wParam, lParam);
    LRESULT result = 0;
    // The return value tells whether a row took the message, so a handler's result of 0 is not
    // mistaken for an unhandled message.
    if (DispatchMessageToMap(message, wParam, lParam, result))
        return result;
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // As Windows does: a context menu that this window does not show may be its parent's.
    if (message == WM_CONTEXTMENU) {
        // The parent tries its own map and then comes back to this branch, so the message climbs
        // until a row takes it or no parent is left.
        if (CWnd* pParent = GetParent())
            return pParent->SendMessage(WM_CONTEXTMENU, wParam, lParam);
        return 0;
    }
    if (m_pCurrentDefault && message == m_nCurrentMessage && !m_bDefaultDone) {
        // Set before the call, so the widget's handling runs at most once per event, even if a
        // handler calls Default() twice; the second call gets 0.
        m_bDefaultDone = true;
        m_bDefaultResult = (*m_pCurrentDefault)();
        return m_bDefaultResult ? 1 : 0;
    }
    return 0;
}

LRESULT CWnd::Default()
{
    // The saved function takes no arguments, so a handler cannot alter what the widget does by
    // changing the message's values.
    return DefWindowProc(m_nCurrentMessage, 0, 0);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // A wParam of 0x00030065 means number 101 with code 3.
    const UINT nID = LOWORD(wParam);
    const UINT nCode = HIWORD(wParam);
    return OnCmdMsg(nID, nCode, nullptr);
}

int CWnd::OnCreate(LPCREATESTRUCT)
{
    // WM_CREATE comes from CreateEx and not from a Qt event, so there is normally no widget
    // handling to run and the result is 0, which lets creation go on.
    return static_cast<int>(Default());
}

void CWnd::OnSize(UINT, int, int)
{
    // A derived handler that neither calls this nor Default() keeps the widget from handling its
    // own resize.
    Default();
}

void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
