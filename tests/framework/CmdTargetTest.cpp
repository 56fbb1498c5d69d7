// SPDX-License-Identifier: MIT
#include "framework/CCmdTarget.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// ID_BASE_ONLY has rows in the base table only, ID_SHARED has a command row in both tables,
// ID_UNHANDLED has none, and ID_ENABLED_BY_FLAG has an update row but no command row. The expected
// results below rest on these gaps, so a new row for one of them changes what the tests must
// expect.
constexpr UINT ID_BASE_ONLY = 32001;
constexpr UINT ID_SHARED = 32002;
constexpr UINT ID_UNHANDLED = 32003;
constexpr UINT ID_ENABLED_BY_FLAG = 32004;
constexpr UINT IDC_LIST = 140;

// Every handler appends a letter to the trace; message handlers also record what they got.
class CBaseTarget : public CCmdTarget {
public:
    // Public so that the tests can read it. The order of the letters is the order of the calls,
    // and a capital S or Z tells the derived handler from the base one that writes s or z.
    std::string m_trace;

protected:
    void OnBaseOnly() { m_trace += 'b'; }
    void OnSharedInBase() { m_trace += 's'; }
    void OnUpdateBaseOnly(CCmdUI* pCmdUI) { m_trace += 'u'; pCmdUI->Enable(TRUE); }
    void OnSizeInBase(UINT, int, int) { m_trace += 'z'; }

    DECLARE_MESSAGE_MAP()
};

// Both tables are static, so the returned pointer stays valid after the call. The first member of
// kMap is the getter of the parent's table, which is how a lookup climbs from one class to the
// next.
const AFX_MSGMAP* CBaseTarget::GetThisMessageMap()
{
    static constexpr auto kEntries = afxmsg::Rows<CBaseTarget>(
        afxmsg::Command<&CBaseTarget::OnBaseOnly>(ID_BASE_ONLY),
        afxmsg::UpdateCommand<&CBaseTarget::OnUpdateBaseOnly>(ID_BASE_ONLY),
        afxmsg::Command<&CBaseTarget::OnSharedInBase>(ID_SHARED),
        afxmsg::Message<&CBaseTarget::OnSizeInBase>(WM_SIZE));
    static constexpr AFX_MSGMAP kMap{&CCmdTarget::GetThisMessageMap, kEntries};
    return &kMap;
}

class CDerivedTarget : public CBaseTarget {
public:
    bool m_bFlag = false;
    int m_nCreateCx = 0;
    UINT m_nSizeType = 0;
    int m_cx = 0;
    int m_cy = 0;
    UINT m_nMouseFlags = 0;
    CPoint m_point;

protected:
    void OnSharedInDerived() { m_trace += 'S'; }
    void OnUpdateEnabledByFlag(CCmdUI* pCmdUI) { m_trace += 'U'; pCmdUI->Enable(m_bFlag); }
    void OnDblclkList() { m_trace += 'k'; }
    // Keeps only cx and returns -1, a value that differs from the 0 the test puts in its result
    // beforehand, so the test can see that the handler's return value is passed on.
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        m_trace += 'c';
        m_nCreateCx = lpcs->cx;
        return -1;
    }
    void OnSize(UINT nType, int cx, int cy)
    {
        m_trace += 'Z';
        m_nSizeType = nType;
        m_cx = cx;
        m_cy = cy;
    }
    void OnRButtonDown(UINT nFlags, CPoint point)
    {
        m_trace += 'r';
        m_nMouseFlags = nFlags;
        m_point = point;
    }
    // Returns the sum so that one number proves both parameters arrived.
    LRESULT OnCopy(WPARAM wParam, LPARAM lParam)
    {
        m_trace += 'p';
        return static_cast<LRESULT>(wParam) + lParam;
    }

    DECLARE_MESSAGE_MAP()
};

const AFX_MSGMAP* CDerivedTarget::GetThisMessageMap()
{
    static constexpr auto kEntries = afxmsg::Rows<CDerivedTarget>(
        afxmsg::Message<&CDerivedTarget::OnCreate>(WM_CREATE),
        afxmsg::Message<&CDerivedTarget::OnSize>(WM_SIZE),
        afxmsg::Message<&CDerivedTarget::OnRButtonDown>(WM_RBUTTONDOWN),
        afxmsg::Message<&CDerivedTarget::OnCopy>(WM_COPY),
        afxmsg::Command<&CDerivedTarget::OnSharedInDerived>(ID_SHARED),
        afxmsg::UpdateCommand<&CDerivedTarget::OnUpdateEnabledByFlag>(ID_ENABLED_BY_FLAG),
        afxmsg::Notify<&CDerivedTarget::OnDblclkList>(LBN_DBLCLK, IDC_LIST));
    // The link to the base's getter is what lets a derived target still answer ID_BASE_ONLY;
    // linking straight to CCmdTarget would skip the base's rows.
    static constexpr AFX_MSGMAP kMap{&CBaseTarget::GetThisMessageMap, kEntries};
    return &kMap;
}

// A derived class's table may name its bases' handlers; a base's table may not name a derived
// class's (MessageMapRowOfAnotherClass.cpp is such a table, and does not compile).
static_assert(afxmsg::kHandlerOf<CDerivedTarget, CDerivedTarget>);
// The first argument is the class that owns the table, the second the class that declares the
// handler.
static_assert(afxmsg::kHandlerOf<CDerivedTarget, CBaseTarget>);
static_assert(!afxmsg::kHandlerOf<CBaseTarget, CDerivedTarget>);

// One OnCmdMsg call with its expected return value and trace; an empty trace means that no handler
// may have run.
struct CommandCase {
    const char* name;
    UINT nID;
    UINT nCode;
    bool handled;
    const char* trace;
};

TEST(CmdTargetTest, CommandsAreLookedUpDerivedFirstThenBase)
{
    // A row matches only when both the number and the code agree: IDC_LIST with LBN_DBLCLK runs
    // OnDblclkList, while the same number with CN_COMMAND, or IDC_LIST + 1 with the same code,
    // finds nothing.
    const CommandCase cases[] = {
        {"the derived row wins over the base's", ID_SHARED, CN_COMMAND, true, "S"},
        {"a command only the base holds", ID_BASE_ONLY, CN_COMMAND, true, "b"},
        {"a command no table holds", ID_UNHANDLED, CN_COMMAND, false, ""},
        {"a notification with its code and control", IDC_LIST, LBN_DBLCLK, true, "k"},
        {"the control's number alone is no command", IDC_LIST, CN_COMMAND, false, ""},
        {"the code of another control", IDC_LIST + 1, LBN_DBLCLK, false, ""},
        {"an enabling row does not run the command", ID_ENABLED_BY_FLAG, CN_COMMAND, false, ""},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new target for each case keeps letters of earlier cases out of the trace.
        CDerivedTarget target;
        EXPECT_EQ(target.OnCmdMsg(c.nID, c.nCode, nullptr) != FALSE, c.handled);
        EXPECT_EQ(target.m_trace, c.trace);
    }

    CBaseTarget base;
    EXPECT_TRUE(base.OnCmdMsg(ID_SHARED, CN_COMMAND, nullptr));
    EXPECT_FALSE(base.OnCmdMsg(IDC_LIST, LBN_DBLCLK, nullptr)) << "the base does not see the derived table";
    EXPECT_EQ(base.m_trace, "s");
}

// Keeps "a handler answered" apart from "the command ends up enabled", because a command without
// an update handler is unanswered and yet enabled.
struct UpdateCase {
    const char* name;
    UINT nID;
    bool flag;
    bool answered;
    bool enabled;
    const char* trace;
};

TEST(CmdTargetTest, EnablingHandlerGetsTheCmdUI)
{
    const UpdateCase cases[] = {
        {"disabled by its handler", ID_ENABLED_BY_FLAG, false, true, false, "U"},
        {"enabled by its handler", ID_ENABLED_BY_FLAG, true, true, true, "U"},
        {"the base's handler", ID_BASE_ONLY, false, true, true, "u"},
        {"a command without an enabling handler", ID_SHARED, false, false, true, ""},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDerivedTarget target;
        target.m_bFlag = c.flag;
        CCmdUI ui(c.nID);
        ui.Enable(FALSE);  // left from an earlier round; DoUpdate starts afresh
        // DoUpdate has to drop the FALSE set just before: in the last case no handler runs, and
        // the command must still come out enabled with m_bEnableChanged false.
        EXPECT_EQ(ui.DoUpdate(&target) != FALSE, c.answered);
        EXPECT_EQ(ui.IsEnabled(), c.enabled);
        EXPECT_EQ(ui.m_bEnableChanged, c.answered);
        EXPECT_EQ(target.m_trace, c.trace);
    }
}

TEST(CmdTargetTest, MessageCrackersUnpackTheParameters)
{
    CDerivedTarget target;
    LRESULT result = 0;

    CREATESTRUCT cs;
    // Only cx is set, since OnCreate reads nothing else from the structure.
    cs.cx = 640;
    ASSERT_TRUE(target.DispatchMessageToMap(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs), result));
    EXPECT_EQ(target.m_nCreateCx, 640);
    EXPECT_EQ(result, -1) << "OnCreate's answer comes back";

    // The high word 65535 is 0xFFFF, which would arrive as -1 if the size were read as signed.
    ASSERT_TRUE(target.DispatchMessageToMap(WM_SIZE, 2, MAKELPARAM(800, 65535), result));
    EXPECT_EQ(target.m_nSizeType, 2u);
    EXPECT_EQ(target.m_cx, 800);
    EXPECT_EQ(target.m_cy, 65535) << "sizes are unsigned 16-bit";

    // Here -5 is packed as 0xFFFB and must be sign-extended on the way out; read as unsigned it
    // would be 65531.
    ASSERT_TRUE(target.DispatchMessageToMap(WM_RBUTTONDOWN, 0x0008, MAKELPARAM(-5, 7), result));
    EXPECT_EQ(target.m_nMouseFlags, 0x0008u);
    EXPECT_EQ(target.m_point, CPoint(-5, 7)) << "coordinates are signed 16-bit";

    ASSERT_TRUE(target.DispatchMessageToMap(WM_COPY, 40, 2, result));
    EXPECT_EQ(result, 42);

    EXPECT_FALSE(target.DispatchMessageToMap(WM_COMMAND, ID_SHARED, 0, result)) << "commands go through OnCmdMsg";
    EXPECT_EQ(target.m_trace, "cZrp") << "the derived WM_SIZE row hides the base's";

    CBaseTarget base;
    ASSERT_TRUE(base.DispatchMessageToMap(WM_SIZE, 0, MAKELPARAM(1, 1), result));
    // The null lParam is never dereferenced: OnCreate belongs to the derived table, which a base
    // target does not search.
    EXPECT_FALSE(base.DispatchMessageToMap(WM_CREATE, 0, 0, result));
    EXPECT_EQ(base.m_trace, "z");
}

}  // namespace
