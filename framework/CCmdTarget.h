// SPDX-License-Identifier: MIT
#pragma once
// Command targets and their message maps.
//
// A message map is a static table of rows next to its class; each row ties a window message,
// a command number, a command's enabling or a control's notification to a member function,
// and the table names its base class's table. A message or command is looked up in the
// class's own table first, then in its base's, and so on: the first row that matches
// handles it. How commands travel between targets (view, document, frame, application) is
// the window layer's routing; see framework/qt/CFrameWnd.h.
//
// A table is written in the class's GetThisMessageMap() so that it may name the class's
// protected handlers:
//
//     const AFX_MSGMAP* CMainFrame::GetThisMessageMap()
//     {
//         static constexpr auto kEntries = afxmsg::Rows<CMainFrame>(
//             afxmsg::Message<&CMainFrame::OnCreate>(WM_CREATE),
//             afxmsg::Command<&CMainFrame::OnFileOpen>(ID_FILE_OPEN),
//             afxmsg::UpdateCommand<&CMainFrame::OnUpdateModeAuto>(ID_MODE_AUTO));
//         static constexpr AFX_MSGMAP kMap{&CFrameWnd::GetThisMessageMap, kEntries};
//         return &kMap;
//     }
//
// Rows<CMainFrame> checks at compile time that every handler is a member of CMainFrame or
// of one of its bases: a row copied from another class's table, whose handler would be
// called on an object of the wrong class, does not compile.

#include <array>
#include <span>
#include <type_traits>

#include "framework/CObject.h"
#include "framework/WinDefs.h"

class CCmdTarget;
class CCmdUI;
class CWnd;  // the window layer's; WM_CONTEXTMENU names one

using AFX_PMSG_THUNK = LRESULT (*)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // the window message; WM_COMMAND for commands, enabling and notifications
    UINT nCode;     // CN_COMMAND, CN_UPDATE_COMMAND_UI or a control's notification code
    UINT nID;       // the command or control number; 0 for other messages
    AFX_PMSG_THUNK pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root table
    std::span<const AFX_MSGMAP_ENTRY> entries;
};

// What a handler of WM_CREATE receives.
struct CREATESTRUCT {
    void* lpCreateParams = nullptr;  // the framework's creation context, when there is one
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD dwExStyle = 0;
    const char* lpszClass = nullptr;
    const char* lpszName = nullptr;
};
using LPCREATESTRUCT = CREATESTRUCT*;

namespace afxmsg {

template <class T>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
    using Class = C;
};

template <auto Pm>
using ClassOf = typename MemberOf<decltype(Pm)>::Class;

// Unpacks a message's parameters for the handler's signature:
//   int  OnCreate(LPCREATESTRUCT)            WM_CREATE
//   void OnSize(UINT nType, int cx, int cy)  WM_SIZE
//   void OnXButton(UINT nFlags, CPoint pt)   mouse messages
//   void OnContextMenu(CWnd*, CPoint pos)    WM_CONTEXTMENU
//   void OnX()                               messages without parameters
//   LRESULT OnX(WPARAM, LPARAM)              anything else
template <auto Pm>
LRESULT CallMessage(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam)
{
    auto* p = static_cast<ClassOf<Pm>*>(pTarget);
    using Pmf = decltype(Pm);
    using C = ClassOf<Pm>;
    if constexpr (std::is_same_v<Pmf, int (C::*)(LPCREATESTRUCT)>) {
        return (p->*Pm)(reinterpret_cast<LPCREATESTRUCT>(lParam));
    } else if constexpr (std::is_same_v<Pmf, void (C::*)(UINT, int, int)>) {
        (p->*Pm)(static_cast<UINT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)),
                 HIWORD(static_cast<std::uintptr_t>(lParam)));
        return 0;
    } else if constexpr (std::is_same_v<Pmf, void (C::*)(UINT, CPoint)>) {
        const auto packed = static_cast<std::uintptr_t>(lParam);
        (p->*Pm)(static_cast<UINT>(wParam),
                 CPoint(static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))));
        return 0;
    } else if constexpr (std::is_same_v<Pmf, void (C::*)(CWnd*, CPoint)>) {
        const auto packed = static_cast<std::uintptr_t>(lParam);
        (p->*Pm)(reinterpret_cast<CWnd*>(wParam),
                 CPoint(static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))));
        return 0;
    } else if constexpr (std::is_same_v<Pmf, void (C::*)()>) {
        (p->*Pm)();
        return 0;
    } else {
        static_assert(std::is_same_v<Pmf, LRESULT (C::*)(WPARAM, LPARAM)>, "no cracker for this handler");
        return (p->*Pm)(wParam, lParam);
    }
}

template <auto Pm>
LRESULT CallCommand(CCmdTarget* pTarget, WPARAM, LPARAM)
{
    (static_cast<ClassOf<Pm>*>(pTarget)->*Pm)();
    return 0;
}

template <auto Pm>
LRESULT CallUpdate(CCmdTarget* pTarget, WPARAM, LPARAM lParam)
{
    (static_cast<ClassOf<Pm>*>(pTarget)->*Pm)(reinterpret_cast<CCmdUI*>(lParam));
    return 0;
}

// A row whose handler is a member of class C, until Rows checks it against its table.
template <class C>
struct Row {
    AFX_MSGMAP_ENTRY entry;
};

// A window message: WM_CREATE, WM_SIZE, WM_RBUTTONDOWN, ...
template <auto Pm>
constexpr Row<ClassOf<Pm>> Message(UINT nMessage)
{
    return {{nMessage, 0, 0, &CallMessage<Pm>}};
}

// A command: a menu item, a toolbar button, an accelerator key, a button of a dialog.
template <auto Pm>
constexpr Row<ClassOf<Pm>> Command(UINT nID)
{
    return {{WM_COMMAND, CN_COMMAND, nID, &CallCommand<Pm>}};
}

// A command's enabling handler: void OnUpdateX(CCmdUI*).
template <auto Pm>
constexpr Row<ClassOf<Pm>> UpdateCommand(UINT nID)
{
    return {{WM_COMMAND, CN_UPDATE_COMMAND_UI, nID, &CallUpdate<Pm>}};
}

// A notification of the child control nID, such as LBN_DBLCLK.
template <auto Pm>
constexpr Row<ClassOf<Pm>> Notify(UINT nCode, UINT nID)
{
    return {{WM_COMMAND, nCode, nID, &CallCommand<Pm>}};
}

// Whether a handler of class C may stand in the table of class T.
template <class T, class C>
inline constexpr bool kHandlerOf = std::is_base_of_v<C, T>;

// The rows of class T's table, in their order.
template <class T, class... C>
constexpr std::array<AFX_MSGMAP_ENTRY, sizeof...(C)> Rows(Row<C>... rows)
{
    static_assert((kHandlerOf<T, C> && ...),
                  "a message-map row names a handler of a class that is neither the map's class nor a base of it");
    return {rows.entry...};
}

}  // namespace afxmsg

// In a class with a message map of its own.
#define DECLARE_MESSAGE_MAP()                                                      \
protected:                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                  \
    [[nodiscard]] const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Offers a command (nCode CN_COMMAND or a notification code) or a command's enabling
    // (nCode CN_UPDATE_COMMAND_UI, pExtra the CCmdUI) to this target's tables. TRUE when a
    // row handled it. Routing targets override this to pass on what they do not handle.
    virtual BOOL OnCmdMsg(UINT nID, UINT nCode, void* pExtra);

    // Looks up a window message (not WM_COMMAND) in this target's tables and calls its
    // handler. FALSE when no row holds the message.
    bool DispatchMessageToMap(UINT nMessage, WPARAM wParam, LPARAM lParam, LRESULT& rResult);

    // The table that this object's class and its bases define.
    [[nodiscard]] virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }
    static const AFX_MSGMAP* GetThisMessageMap();

private:
    [[nodiscard]] const AFX_MSGMAP_ENTRY* FindEntry(UINT nMessage, UINT nCode, UINT nID) const;
};

// The enabling state of one command, handed to its enabling handler.
class CCmdUI {
public:
    explicit CCmdUI(UINT nID) : m_nID(nID) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);

    // Asks pTarget (and whatever it routes to) for the enabling handler. TRUE when one
    // answered; otherwise the command counts as enabled.
    BOOL DoUpdate(CCmdTarget* pTarget);

    // Whether the command may run: enabled unless a handler disabled it.
    [[nodiscard]] bool IsEnabled() const { return !m_bEnableChanged || m_bEnabled; }

    UINT m_nID;
    bool m_bEnableChanged = false;
    bool m_bEnabled = true;
};
