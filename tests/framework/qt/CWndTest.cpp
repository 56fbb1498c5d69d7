// SPDX-License-Identifier: MIT
#include "framework/qt/CWnd.h"

#include <QWidget>
#include <functional>

#include <gtest/gtest.h>

#include "tests/framework/qt/QtTestSupport.h"
#include "framework/qt/CWinApp.h"

namespace {

// Ends a window in three ways and checks that it leaves the handle map and is no longer the main
// window. The counter lives in the test, so it can still be read after the object is deleted.
// Where the object survives, a second DestroyWindow must fail without another PostNcDestroy.
class CCountingWnd : public CWnd {
public:
    explicit CCountingWnd(int& rPostNcDestroyCalls) : m_rCalls(rPostNcDestroyCalls) {}

protected:
    void PostNcDestroy() override { ++m_rCalls; }

private:
    int& m_rCalls;
};

struct EndingCase {
    const char* name;
    std::function<void(CWnd*&)> end;  // ends the window; deletes the object and nulls it if it goes
    int postNcDestroyCalls;
};

TEST(CWndTest, HoweverTheWindowGoesItLeavesTheMapAndStopsBeingTheMainWindow)
{
    // Deleting the object expects 0 calls: once the derived part is gone, a virtual call from a
    // base destructor cannot reach the counting override.
    const EndingCase cases[] = {
        {"DestroyWindow", [](CWnd*& p) { EXPECT_TRUE(p->DestroyWindow()); }, 1},
        {"the widget destroyed by Qt", [](CWnd*& p) { delete p->GetSafeHwnd(); }, 1},
        {"the object destroyed", [](CWnd*& p) { delete p; p = nullptr; }, 0},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWinApp app;
        int calls = 0;
        CWnd* pWnd = new CCountingWnd(calls);
        CreateTopLevel(*pWnd);
        // Taken before the ending, because afterwards it serves only as a lookup key.
        const QWidget* pWidget = pWnd->GetSafeHwnd();
        app.m_pMainWnd = pWnd;

        c.end(pWnd);
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
        EXPECT_EQ(CWnd::FromHandle(pWidget), nullptr);
        EXPECT_EQ(calls, c.postNcDestroyCalls);
        if (pWnd) {
            EXPECT_EQ(pWnd->GetSafeHwnd(), nullptr);
            EXPECT_FALSE(pWnd->DestroyWindow()) << "a window goes once";
            EXPECT_EQ(calls, c.postNcDestroyCalls);
            delete pWnd;
        }
    }
}

}  // namespace
