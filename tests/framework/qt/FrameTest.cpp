// SPDX-License-Identifier: MIT
// The framework's frame over Qt, offscreen: routing, enabling, accelerators, panes.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

#include "framework/qt/CControlBar.h"
#include "framework/qt/CFrameWnd.h"
#include "framework/qt/CSplitterWnd.h"
#include "framework/qt/CView.h"
#include "framework/qt/CSingleDocTemplate.h"
#include "framework/qt/CWinApp.h"
#include "framework/ResourceTables.h"

namespace {

// Drives a small document and view application built on the framework over Qt. The fixture
// installs resource tables, lets a document template create the document and a frame with two
// panes, and takes it all down after the test. Handlers append one letter to a shared trace, so
// the trace tells which object carried out a command. The first four IDs are held by fewer and
// fewer objects, which exposes the routing order. A shared flag drives the update handler that
// enables or disables the gated commands.
constexpr UINT ID_CMD_VIEW = 200;   // held by the view, the document, the frame and the app
constexpr UINT ID_CMD_DOC = 201;    // the document, the frame and the app
constexpr UINT ID_CMD_FRAME = 202;  // the frame and the app
constexpr UINT ID_CMD_APP = 203;    // the app only
constexpr UINT ID_CMD_NONE = 204;   // nobody
constexpr UINT ID_CMD_GATED = 205;  // the frame, enabled by g_bGateOpen
constexpr UINT ID_CMD_BAR = 206;    // a command item in the menu bar, enabled by g_bGateOpen
constexpr UINT kFrameResource = 300;

// Letters appear in the order the handlers ran: "ggg" means that the gated command ran three
// times. SetUp clears it, and tests with several rounds clear it again before each one.
std::string g_trace;
// Read whenever the update handler runs. Changing it does not repaint a button or menu item by
// itself; that waits for an idle pass or for the popup to open.
bool g_bGateOpen = false;

class TestDoc : public CDocument {
    DECLARE_DYNCREATE(TestDoc)
    DECLARE_MESSAGE_MAP()
protected:
    void OnCmd() { g_trace += 'd'; }
};
IMPLEMENT_DYNCREATE(TestDoc, CDocument)
const AFX_MSGMAP* TestDoc::GetThisMessageMap()
{
    // ID_CMD_VIEW is listed although the view also holds it, so asking the document first would
    // leave "d" instead of "v".
    static constexpr auto kEntries = afxmsg::Rows<TestDoc>(
        afxmsg::Command<&TestDoc::OnCmd>(ID_CMD_VIEW),
        afxmsg::Command<&TestDoc::OnCmd>(ID_CMD_DOC));
    static constexpr AFX_MSGMAP kMap{&CDocument::GetThisMessageMap, kEntries};
    return &kMap;
}

class TestView : public CView {
    DECLARE_DYNCREATE(TestView)
    DECLARE_MESSAGE_MAP()
protected:
    void OnCmd() { g_trace += 'v'; }
    void OnCopy() { g_trace += 'c'; }
};
IMPLEMENT_DYNCREATE(TestView, CView)
const AFX_MSGMAP* TestView::GetThisMessageMap()
{
    static constexpr auto kEntries = afxmsg::Rows<TestView>(
        afxmsg::Command<&TestView::OnCmd>(ID_CMD_VIEW),
        afxmsg::Command<&TestView::OnCopy>(ID_EDIT_COPY));
    static constexpr AFX_MSGMAP kMap{&CView::GetThisMessageMap, kEntries};
    return &kMap;
}

class TestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(TestFrame)
public:
    CSplitterWnd m_wndSplitter;
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;

    // The grid must exist before its views, and the && chain stops at the first failure and
    // reports it. Both panes get the same creation context. The left width of 100 is the one the
    // splitter test expects to find.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override
    {
        return m_wndSplitter.CreateStatic(this, 1, 2) &&
               m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(TestView), CSize(100, 100), pContext) &&
               m_wndSplitter.CreateView(0, 1, RUNTIME_CLASS(TestView), CSize(100, 100), pContext);
    }

    DECLARE_MESSAGE_MAP()
protected:
    // The base class goes first, then the bars are attached to the frame. Returning -1 makes the
    // creation fail, so a missing toolbar or status bar shows up in SetUp rather than later in a
    // test.
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        // The separator comes first and so makes pane 0, the one in which the tests read prompts
        // and the idle text.
        static constexpr UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};
        // The order inside the condition matters: each bar is created before it is loaded or given
        // its indicators, and || skips the remaining steps after a failure.
        if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
            !m_wndToolBar.LoadToolBar(kFrameResource) || !m_wndStatusBar.Create(this) ||
            !m_wndStatusBar.SetIndicators(kIndicators, 2))
            return -1;
        return 0;
    }
    void OnCmd() { g_trace += 'f'; }
    void OnGated() { g_trace += 'g'; }
    void OnBar() { g_trace += 'b'; }
    // Serves both ID_CMD_GATED and ID_CMD_BAR, so one flag opens or closes the two together.
    void OnUpdateGated(CCmdUI* pCmdUI) { pCmdUI->Enable(g_bGateOpen); }
};
IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)
const AFX_MSGMAP* TestFrame::GetThisMessageMap()
{
    // ID_CMD_APP is left out on purpose of the route: it has to pass the frame and reach the
    // application. The gated IDs have an update row beside their command row; ID_CMD_FRAME has
    // none and stays enabled while the gate is closed.
    static constexpr auto kEntries = afxmsg::Rows<TestFrame>(
        afxmsg::Message<&TestFrame::OnCreate>(WM_CREATE),
        afxmsg::Command<&TestFrame::OnCmd>(ID_CMD_VIEW),
        afxmsg::Command<&TestFrame::OnCmd>(ID_CMD_DOC),
        afxmsg::Command<&TestFrame::OnCmd>(ID_CMD_FRAME),
        afxmsg::Command<&TestFrame::OnGated>(ID_CMD_GATED),
        afxmsg::UpdateCommand<&TestFrame::OnUpdateGated>(ID_CMD_GATED),
        afxmsg::Command<&TestFrame::OnBar>(ID_CMD_BAR),
        afxmsg::UpdateCommand<&TestFrame::OnUpdateGated>(ID_CMD_BAR));
    static constexpr AFX_MSGMAP kMap{&CFrameWnd::GetThisMessageMap, kEntries};
    return &kMap;
}

class TestApp : public CWinApp {
public:
    DECLARE_MESSAGE_MAP()
protected:
    void OnCmd() { g_trace += 'a'; }
};
const AFX_MSGMAP* TestApp::GetThisMessageMap()
{
    // Holds the IDs of the routing tests except ID_CMD_NONE, so an "a" for one of the first three
    // would mean that a nearer map was passed over.
    static constexpr auto kEntries = afxmsg::Rows<TestApp>(
        afxmsg::Command<&TestApp::OnCmd>(ID_CMD_VIEW),
        afxmsg::Command<&TestApp::OnCmd>(ID_CMD_DOC),
        afxmsg::Command<&TestApp::OnCmd>(ID_CMD_FRAME),
        afxmsg::Command<&TestApp::OnCmd>(ID_CMD_APP));
    static constexpr AFX_MSGMAP kMap{&CWinApp::GetThisMessageMap, kEntries};
    return &kMap;
}

// The tests pick these items by index: 0 is gated, 1 has a prompt, 2 has no string.
constexpr MenuItemResource kPopupItems[] = {
    {MenuItemResource::item, "Gated", ID_CMD_GATED, {}},
    {MenuItemResource::item, "Frame", ID_CMD_FRAME, {}},
    {MenuItemResource::item, "Silent", ID_CMD_APP, {}},  // a command without a string
};
// The bar mixes a popup with a plain command; the tests tell them apart by whether the action has
// a menu.
constexpr MenuItemResource kBar[] = {
    {MenuItemResource::popup, "&Popup", 0, kPopupItems},
    {MenuItemResource::item, "Bar", ID_CMD_BAR, {}},
};
// The menu, accelerators, toolbar and title share the ID kFrameResource, the one the document
// template is given.
constexpr MenuResource kMenus[] = {{kFrameResource, kBar}};
constexpr AcceleratorEntry kAccels[] = {
    {FVIRTKEY | FCONTROL, 'G', ID_CMD_GATED},
    {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
    {FVIRTKEY, VK_F6, ID_NEXT_PANE},
    {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
};
constexpr AcceleratorResource kAccelTables[] = {{kFrameResource, kAccels}};
constexpr const char* kRows[] = {
    "77777777777777777777777777777777", "77777777777777777777777777777777", "77777777777777777777777777777777",
    "77777777777777777777777777777777",
};
// Two commands at 16 pixels each account for the bitmap's width of 32; the separator between them
// has no image.
constexpr UINT kButtons[] = {ID_CMD_GATED, ID_SEPARATOR, ID_CMD_FRAME};
constexpr ToolBarResource kToolBars[] = {{kFrameResource, 16, 4, kButtons, {32, 4, kRows}}};
// In a command's string the text before the line break is the status bar prompt and the text after
// it the tooltip. The frame's string begins with the window title.
constexpr StringResource kStrings[] = {
    {kFrameResource, "Test Window\n\n"},
    {ID_CMD_GATED, "Gated command prompt\nGated tip"},
    {ID_CMD_FRAME, "Frame command prompt"},
};
const ResourceSet kResources{kStrings, kMenus, kAccelTables, kToolBars, {}, {}};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the application and frame, since the frame loads its toolbar from these
        // tables while it is being created.
        AfxSetResources(&kResources);
        g_trace.clear();
        g_bGateOpen = false;
        m_app = std::make_unique<TestApp>();
        auto* pTemplate = new CSingleDocTemplate(kFrameResource, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame),
                                                 RUNTIME_CLASS(TestView));
        m_app->AddDocTemplate(pTemplate);
        // Creates the document, the frame and its views through the template just added; the frame
        // can be fetched only after this.
        m_app->OnFileNew();
        m_pFrame = static_cast<TestFrame*>(pTemplate->GetFrame());
        // Stops the test here if creation failed. TearDown still runs, which is why it checks the
        // pointer.
        ASSERT_NE(m_pFrame, nullptr);
        m_pFrame->GetSafeHwnd()->resize(600, 400);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes while the application, template and document still exist; the resource
        // tables are withdrawn last.
        if (m_pFrame && m_pFrame->GetSafeHwnd())
            m_pFrame->DestroyWindow();
        m_app.reset();  // destroys the template and the document
        QApplication::processEvents();
        AfxSetResources(nullptr);
    }

    CView* Pane(int col) const { return static_cast<CView*>(m_pFrame->m_wndSplitter.GetPane(0, col)); }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Keys go to the focused widget, as a user's would, and to the frame's own widget if
        // nothing has the focus.
        QWidget* pTarget = QApplication::focusWidget() ? QApplication::focusWidget() : m_pFrame->GetSafeHwnd();
        QTest::keyClick(pTarget, key, mods);
    }

    std::unique_ptr<TestApp> m_app;
    TestFrame* m_pFrame = nullptr;
};

// A single letter also proves that routing stops at the first map holding the ID: ID_CMD_VIEW
// gives "v", not "vdfa".
TEST_F(FrameTest, CommandsGoToViewDocumentFrameApplicationAndTheFirstMapWins)
{
    struct Row {
        const char* name;
        UINT nID;
        const char* trace;
    } rows[] = {
        {"held by all: the view", ID_CMD_VIEW, "v"},
        {"not by the view: its document", ID_CMD_DOC, "d"},
        {"only frame and application: the frame", ID_CMD_FRAME, "f"},
        {"only the application", ID_CMD_APP, "a"},
        {"held by none: nothing", ID_CMD_NONE, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_trace.clear();
        m_pFrame->ExecuteCommand(row.nID);
        EXPECT_EQ(g_trace, row.trace);
    }
}

TEST_F(FrameTest, WithoutAnActiveViewCommandsStartAtTheFrame)
{
    m_pFrame->SetActiveView(nullptr);
    m_pFrame->ExecuteCommand(ID_CMD_VIEW);
    // The document holds this ID too, yet the trace is "f": the document is reached through the
    // active view and drops out with it.
    EXPECT_EQ(g_trace, "f");
}

TEST_F(FrameTest, TheFirstPaneIsActiveAndClicksAndF6MoveIt)
{
    EXPECT_EQ(m_pFrame->GetActiveView(), Pane(0));
    QTest::mouseClick(Pane(1)->GetSafeHwnd(), Qt::LeftButton);
    EXPECT_EQ(m_pFrame->GetActiveView(), Pane(1));
    // From the last pane F6 wraps round to the first; Shift+F6 then wraps backwards from pane 0 to
    // pane 1.
    Key(Qt::Key_F6);
    EXPECT_EQ(m_pFrame->GetActiveView(), Pane(0));
    Key(Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(m_pFrame->GetActiveView(), Pane(1));
}

TEST_F(FrameTest, ADisabledCommandIsNotCarriedOutFromKeyMenuOrButton)
{
    QAction* pButton = m_pFrame->m_wndToolBar.GetButtonAction(ID_CMD_GATED);
    ASSERT_NE(pButton, nullptr);
    QAction* pItem = nullptr;
    // Finds the gated item, the first entry of the popup, among the bar's actions.
    for (QAction* pTop : m_pFrame->GetMainWindow()->menuBar()->actions()) {
        if (pTop->menu())
            pItem = pTop->menu()->actions().value(0);
    }
    ASSERT_NE(pItem, nullptr);

    // After switching the gate the loop calls neither OnIdle nor aboutToShow, so the gate has to
    // count when the command is carried out. Open, the key, the menu item and the button add one
    // letter each: "ggg".
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "enabled" : "disabled");
        g_bGateOpen = open;
        g_trace.clear();
        Key(Qt::Key_G, Qt::ControlModifier);
        pItem->trigger();
        pButton->trigger();
        EXPECT_EQ(g_trace, open ? "ggg" : "");
    }
}

TEST_F(FrameTest, PopupItemsGreyWhenOpenedButtonsWhenIdleTheBarItemNever)
{
    QMenu* pPopup = nullptr;
    QAction* pBarItem = nullptr;
    for (QAction* pTop : m_pFrame->GetMainWindow()->menuBar()->actions()) {
        if (pTop->menu())
            pPopup = pTop->menu();
        else
            pBarItem = pTop;
    }
    ASSERT_NE(pPopup, nullptr);
    ASSERT_NE(pBarItem, nullptr);
    QAction* pButton = m_pFrame->m_wndToolBar.GetButtonAction(ID_CMD_GATED);

    g_bGateOpen = false;
    // Emitting the signal refreshes the items as opening the popup would, without showing it.
    emit pPopup->aboutToShow();
    EXPECT_FALSE(pPopup->actions().value(0)->isEnabled());
    EXPECT_TRUE(pPopup->actions().value(1)->isEnabled());
    // Toolbar buttons get their state from the idle pass, not from the popup's signal.
    m_app->OnIdle(0);
    EXPECT_FALSE(pButton->isEnabled());
    EXPECT_TRUE(pBarItem->isEnabled());
    pBarItem->trigger();
    EXPECT_EQ(g_trace, "") << "the bar item looks enabled but does not run while disabled";

    // The second half shows that the states are worked out afresh and that a greyed item or button
    // comes back.
    g_bGateOpen = true;
    emit pPopup->aboutToShow();
    EXPECT_TRUE(pPopup->actions().value(0)->isEnabled());
    m_app->OnIdle(0);
    EXPECT_TRUE(pButton->isEnabled());
    pBarItem->trigger();
    EXPECT_EQ(g_trace, "b");
}

TEST_F(FrameTest, TheSplitterKeepsTheLeftWidthWhenTheFrameGrows)
{
    auto* pSplitter = static_cast<QSplitter*>(m_pFrame->m_wndSplitter.GetSafeHwnd());
    const int left = pSplitter->sizes().value(0);
    EXPECT_EQ(left, 100);
    // The frame grows by 300 pixels; the left pane must stay at 100, leaving the growth to the
    // right one.
    m_pFrame->GetSafeHwnd()->resize(900, 400);
    QApplication::processEvents();
    EXPECT_EQ(pSplitter->sizes().value(0), left);
}

TEST_F(FrameTest, CaptionPromptsAndTooltips)
{
    EXPECT_EQ(m_pFrame->GetWindowText(), "Untitled - Test Window");
    QAction* pButton = m_pFrame->m_wndToolBar.GetButtonAction(ID_CMD_GATED);
    EXPECT_EQ(pButton->toolTip(), "Gated tip");
    EXPECT_EQ(pButton->statusTip(), "Gated command prompt");
    // "Ready" is not among this file's strings: it is the framework's idle text, and an empty
    // message brings it back.
    EXPECT_EQ(m_pFrame->m_wndStatusBar.GetPaneText(0), "Ready");
    m_pFrame->SetMessageText("Gated command prompt");
    EXPECT_EQ(m_pFrame->m_wndStatusBar.GetPaneText(0), "Gated command prompt");
    m_pFrame->SetMessageText(CString());
    EXPECT_EQ(m_pFrame->m_wndStatusBar.GetPaneText(0), "Ready");
}

TEST_F(FrameTest, HighlightedMenuItemsShowTheirPromptAndAnItemWithoutOneLeavesThePaneEmpty)
{
    g_bGateOpen = true;  // Qt highlights no greyed item
    QMenuBar* pBar = m_pFrame->GetMainWindow()->menuBar();
    QAction* pTopAction = pBar->actions().value(0);
    ASSERT_NE(pTopAction, nullptr);
    QMenu* pPopup = pTopAction->menu();
    ASSERT_NE(pPopup, nullptr);
    // Opened from the bar, as the user opens it: its tips then reach the main window.
    pBar->setActiveAction(pTopAction);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activePopupWidget(), pPopup);

    // The rows are highlighted in this order so that the empty prompt has to replace an earlier
    // one, and a prompt has to return after the empty pane.
    struct Row {
        const char* name;
        int item;
        const char* prompt;
    } rows[] = {
        {"an item with a string", 1, "Frame command prompt"},
        {"an item without one", 2, ""},
        {"the first item again", 0, "Gated command prompt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pPopup->setActiveAction(pPopup->actions().value(row.item));
        QApplication::processEvents();
        EXPECT_EQ(m_pFrame->m_wndStatusBar.GetPaneText(0), row.prompt);
    }

    // Closing the menu restores the idle text, although an item without a prompt left the pane
    // empty while it was open.
    pPopup->hide();
    QApplication::processEvents();
    EXPECT_EQ(m_pFrame->m_wndStatusBar.GetPaneText(0), "Ready");
    // Outside a menu an empty tip (the pointer leaving a button) brings the idle text back.
    QStatusTipEvent leave{QString()};
    QApplication::sendEvent(m_pFrame->GetMainWindow(), &leave);
    EXPECT_EQ(m_pFrame->m_wndStatusBar.GetPaneText(0), "Ready");
}

}  // namespace
