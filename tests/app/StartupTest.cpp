// SPDX-License-Identifier: MIT
// Start-up: the command line, the first window and its panes.

#include <QDir>
#include <QMainWindow>
#include <algorithm>

#include "tests/support/RunProgram.h"
#include "tests/window/AppTestSupport.h"

// Starts the program inside the test process through the fixture's Start, given the arguments of a
// command line, and checks what the start leaves: caption, active view, list, text and recorded
// messages. Tests that go through several rows clear the messages before each start and call Close
// after it, so that a row is judged on its own start alone. Relative names depend on the current
// directory, which a row sets before it starts. The start without a display is run as a separate
// process, because it needs an environment of its own.
class StartupTest : public AppTest {};

namespace {

// Counts the main windows that are shown while it lives.
class MainWindowShows : public QObject {
public:
    // The filter sits on the application object, so it sees the events of windows created later,
    // which the test has no pointer to yet. The QApplication must exist before this object does.
    MainWindowShows() { qApp->installEventFilter(this); }
    ~MainWindowShows() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    // Returning false passes each event on to its receiver; true would swallow it and change the
    // start being watched.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        // The cast keeps message boxes and other dialogs out of the count, as their Show events
        // pass here too.
        if (pEvent->type() == QEvent::Show && qobject_cast<QMainWindow*>(pWatched))
            ++count;
        return false;
    }
};

const std::string kSample = std::string(KORVALENT_SOURCE_DIR) + "/examples/sample-issue";

TEST_F(StartupTest, StartsUntitledWithTheLeftPaneActive)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Caption(), QString("Untitled - Korvalent"));
    EXPECT_EQ(Frame()->GetActiveView(), Left());
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(Text()->toPlainText().isEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(StartupTest, StartsWithAnArticleNamedOnTheCommandLine)
{
    ASSERT_TRUE(Start({kSample + "/editorial.htm"}));
    EXPECT_EQ(Caption(), QString("editorial.htm - Korvalent"));
    EXPECT_TRUE(Text()->toPlainText().contains(QString::fromUtf8("Дорогие читатели!")));
}

TEST_F(StartupTest, OpensTheFirstFileNameOfTheCommandLine)
{
    // The text is taken from the article itself, so a row fails if the caption is right but the
    // pane shows something else.
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string article;  // the one opened
        const char* text;     // a line of its text
    };
    const Row rows[] = {
        {"a relative path, against the current directory", {"editorial.htm"}, "editorial.htm", "Дорогие читатели!"},
        {"an absolute path", {kSample + "/editorial.htm"}, "editorial.htm", "Дорогие читатели!"},
        {"two names: the second is ignored", {"editorial.htm", "review.htm"}, "editorial.htm", "Дорогие читатели!"},
        {"an unknown switch is ignored", {"-zz", "review.htm"}, "review.htm", "Огни северных мысов"},
        {"a relative Cyrillic name", {"Новости.htm"}, "Новости.htm", "Новости"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set before Start, because "editorial.htm" is looked up in the current directory; the row
        // with an absolute path does not depend on it.
        CurrentDirectory cwd(kSample);
        messages.clear();
        ASSERT_TRUE(Start(row.args));
        EXPECT_TRUE(Frame()->GetSafeHwnd()->isVisible());
        EXPECT_EQ(Caption(), QString::fromStdString(row.article + " - Korvalent"));
        // The document holds the full path even when the argument was relative: "editorial.htm"
        // must become kSample + "/editorial.htm".
        EXPECT_EQ(U(Doc()->GetPathName()), kSample + "/" + row.article);
        EXPECT_TRUE(Text()->toPlainText().contains(Q(row.text)));
        EXPECT_EQ(Frame()->GetActiveView(), Left());
        // Nothing was chosen from a list: the list is empty and the commands that need an
        // article opened from it stay disabled.
        EXPECT_EQ(List()->count(), 0);
        EXPECT_FALSE(Frame()->IsCommandEnabled(ID_MODE_CORRECT));
        EXPECT_FALSE(Frame()->IsCommandEnabled(ID_VIEW_AS_HTML));
        EXPECT_TRUE(messages.empty());
        Close();
    }
    // The second name of the command line was not opened instead.
    ASSERT_TRUE(Start({kSample + "/editorial.htm", kSample + "/review.htm"}));
    // The row with review.htm above finds this same line in the pane, so its absence here shows
    // that the second name was not opened.
    EXPECT_FALSE(Text()->toPlainText().contains(Q("Огни северных мысов")));
}

TEST_F(StartupTest, AnArticleThatCannotBeOpenedEndsTheStartWithoutAWindow)
{
    TempDir folder;
    struct Row {
        const char* name;
        std::string arg;
        const char* message;  // how the message begins
    };
    const Row rows[] = {
        {"a missing file", (folder / "missing.htm").string(), "Failed to open document."},
        {"a FIFO", "/dev/null", "Failed to open document."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        // Watches from before the start, so a window shown and hidden again is counted too; the
        // look through the top-level widgets below finds only one still visible.
        MainWindowShows shows;
        EXPECT_FALSE(Start({row.arg}));
        EXPECT_EQ(shows.count, 0);
        // An assertion that stops the test, since the next lines read the first message.
        ASSERT_EQ(messages.size(), 1u);
        // rfind with position 0 can match only at the beginning, so this tests how the message
        // starts.
        EXPECT_EQ(MessageTexts()[0].rfind(row.message, 0), 0u) << MessageTexts()[0];
        EXPECT_NE(MessageTexts()[0].find(row.arg), std::string::npos) << MessageTexts()[0];
        EXPECT_EQ(app->m_pMainWnd, nullptr);
        // Delivers events still queued, so that a window whose showing was put off would be
        // visible to the loop below.
        QApplication::processEvents();
        for (QWidget* pWidget : QApplication::topLevelWidgets())
            EXPECT_FALSE(pWidget->isVisible() && qobject_cast<QMainWindow*>(pWidget)) << "a main window is shown";
        Close();
    }
}

// A folder on the command line is the issue folder, as if chosen with Ctrl+O: listed, the
// automatic command enabled, the keys in the list; the chooser opens there next.
TEST_F(StartupTest, AFolderOnTheCommandLineIsTheIssueFolder)
{
    // The subdirectory has to exist for "sub/.." to lead back to the folder, and it must not
    // appear in the list of articles.
    TempDir folder;
    folder.Write("a.htm", Article("Alpha"));
    folder.Write("b.htm", Article("Beta"));
    std::filesystem::create_directory(folder / "sub");
    const std::string path = folder.path().string();
    struct Row {
        const char* name;
        std::string arg;
        std::string cwd;
    };
    const Row rows[] = {
        {"an absolute path", path, kSample},
        {"the current folder", ".", path},
        {"a relative path with a trailing slash", "./" + folder.path().filename().string() + "//",
         folder.path().parent_path().string()},
        {"a folder's parent, as given", "sub/..", path},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        CurrentDirectory cwd(row.cwd);
        ASSERT_TRUE(Start({row.arg}));
        // Dots inside the argument are kept, while "." and trailing slashes are not: "sub/.."
        // gives path + "/sub/..", but "./name//" gives the plain path.
        const std::string expected = row.arg == "sub/.." ? path + "/sub/.." : path;
        EXPECT_EQ(WorkingPath(), expected + "/*.htm");
        EXPECT_EQ(ListTexts(), QStringList({"a.htm", "b.htm"}));
        // A folder opens no document, so the caption stays that of a start without arguments.
        EXPECT_EQ(Caption(), QString("Untitled - Korvalent"));
        EXPECT_TRUE(Frame()->m_bFolderChosen);
        EXPECT_TRUE(Frame()->IsCommandEnabled(ID_MODE_AUTO));
        EXPECT_EQ(QApplication::focusWidget(), List());
        EXPECT_EQ(Left()->m_wndList.GetCaretIndex(), 0);
        EXPECT_TRUE(messages.empty());
        chooserStarts.clear();
        // No folder is passed; what counts is where the chooser starts. cleanPath turns path +
        // "/sub/.." into path, so the chooser gets the short form although the working path keeps
        // the long one.
        ChooseFolder(std::nullopt);
        ASSERT_EQ(chooserStarts.size(), 1u);
        EXPECT_EQ(chooserStarts[0], QDir::cleanPath(QString::fromStdString(expected)));
        Close();
    }
}

// Without a display the program says so in one line and how to run it, and ends with exit
// status 1, as for any start that fails; its private directory goes.
TEST(StartupWithoutDisplay, SaysSoInOneLineAndEndsWithStatusOne)
{
    // An empty runtime directory shows whether the program leaves anything there, and it holds no
    // Wayland socket to connect to.
    TempDir runtime;
    for (const char* display : {"", "DISPLAY=:8317"}) {
        SCOPED_TRACE(display);
        // QT_QPA_PLATFORM is removed as well, since a value such as offscreen would let the
        // program start without a display.
        std::vector<std::string> args = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                         "XDG_RUNTIME_DIR=" + runtime.path().string()};
        // The empty case adds nothing: env would take an empty argument for the program to run. An
        // assignment has to come before the program's name.
        if (*display)
            args.push_back(display);
        args.push_back(KORVALENT_PROGRAM);
        const ProgramRun r = RunProgram("/usr/bin/env", args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("korvalent: no display to show the window on", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("xvfb-run"), std::string::npos) << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(runtime.path())) << "the private directory is left";
    }
}

// Fault: CWinApp::ProcessShellCommand shows the name's UTF-8 bytes as Windows-1251 letters.
TEST_F(StartupTest, ANameWithoutAWindows1251FormIsRefusedAndShownReadably)
{
    TempDir folder;
    const std::string name = (folder / "日本.htm").string();
    EXPECT_FALSE(Start({name}));
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    // ToUtf8 reads its input as Windows-1251, so giving it the name's UTF-8 bytes builds exactly
    // the garbled form that the last check rules out.
    const std::string text = MessageTexts()[0];
    EXPECT_EQ(text.rfind("The file name is not valid.", 0), 0u) << text;
    EXPECT_NE(text.find(folder.path().string() + "/"), std::string::npos) << text;
    // Not the name's UTF-8 bytes read as Windows-1251 ("ж—Ґжњ¬.htm").
    EXPECT_EQ(text.find(codepage::ToUtf8(std::string_view(name))), std::string::npos) << text;
}

TEST_F(StartupTest, TheTextControlExistsFromTheStart)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Right()->m_bTextCreated);
    ASSERT_NE(Text(), nullptr);
    EXPECT_TRUE(Text()->isVisible());
    // The text covers the whole right pane.
    EXPECT_EQ(Text()->geometry(), Right()->GetSafeHwnd()->rect());
}

TEST_F(StartupTest, WideningTheWindowWidensOnlyTheRightPane)
{
    ASSERT_TRUE(Start());
    QWidget* pLeft = Left()->GetSafeHwnd();
    QWidget* pRight = Right()->GetSafeHwnd();
    const int leftWidth = pLeft->width();
    const int rightWidth = pRight->width();
    // Fixes the starting width, so the check after the resize means that the left pane is still
    // 100 wide and the right one took all of the added 200.
    EXPECT_EQ(leftWidth, 100);

    QWidget* pWindow = Frame()->GetSafeHwnd();
    pWindow->resize(pWindow->width() + 200, pWindow->height() + 50);
    // Lets posted layout events run before the panes are measured.
    QApplication::processEvents();

    EXPECT_EQ(pLeft->width(), leftWidth);
    EXPECT_EQ(pRight->width(), rightWidth + 200);
    // The list and the text cover their panes.
    EXPECT_EQ(List()->geometry(), pLeft->rect());
    // The geometry is relative to the parent pane, so equality with its rect means both position
    // 0,0 and full size.
    EXPECT_EQ(Text()->geometry(), pRight->rect());
}

TEST_F(StartupTest, ATempFileInTheCurrentDirectoryIsNeitherShownNorDeleted)
{
    TempDir folder;
    folder.Write("Temp.tmp", "Stale text\r\n");
    // Makes the folder with the stale file the current directory before the start; a program that
    // used Temp.tmp from there would show its text or remove it.
    CurrentDirectory cwd(folder.path().string());
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Text()->toPlainText().isEmpty());
    EXPECT_EQ(ReadBytes(folder / "Temp.tmp"), "Stale text\r\n");
}

TEST_F(StartupTest, TheHandOffFileIsGoneOnceThePaneHasReadIt)
{
    // With an empty name the last check would pass without testing anything, as no file has that
    // name.
    ASSERT_FALSE(HandOffFile().empty());
    ASSERT_TRUE(Start({kSample + "/review.htm"}));
    // Shows that the pane has read its text, so the missing file below means it was used and then
    // removed, not that it was lost.
    EXPECT_TRUE(Text()->toPlainText().contains(Q("Огни северных мысов")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(HandOffFile())));
}

}  // namespace
