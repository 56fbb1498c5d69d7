// SPDX-License-Identifier: MIT
#include "framework/qt/Shell.h"
#include "framework/CodePage.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/MessageBox.h"
#include "tests/framework/qt/QtTestSupport.h"
#include "tests/support/Files.h"
#include "tests/support/ModalHelpers.h"
#include "tests/support/PrintTo.h"
#include "tests/support/TempDir.h"

namespace {

// Replaces the three seams and the message boxes with recorders, and restores them and the
// current directory afterwards.
class ShellTest : public ::testing::Test {
protected:
    // Each setter returns the function it replaces, which is kept for TearDown. The recorders
    // capture this, so they must not stay installed once the fixture is gone.
    void SetUp() override
    {
        // Read before a test moves into a temporary folder of its own, so that TearDown can go
        // back.
        m_oldDir = QDir::currentPath();
        m_chooser = AfxSetFolderChooser([this](QWidget* pOwner, const QString& title, const QString& start) {
            m_pChooserOwner = pOwner;
            m_chooserTitle = title;
            m_chooserStart = start;
            return m_chosen;
        });
        m_opener = AfxSetShellOpener([this](const QString& path) {
            m_opened.push_back(path);
            return true;
        });
        m_viewer = AfxSetHelpViewer([this](const QString& path) { m_help.push_back(path); });
        m_query = AfxSetMimeDefaultQuery([this](const QString& mimeType) {
            m_queried.push_back(mimeType);
            return m_bRegistered;
        });
        // Answers IDOK at once, so a test that provokes a message does not wait for a user. The
        // whole request is kept for checks of its text and owner.
        m_messageBoxes = AfxSetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_messages.push_back(request);
            return IDOK;
        });
    }
    void TearDown() override
    {
        AfxSetFolderChooser(m_chooser);
        AfxSetShellOpener(m_opener);
        AfxSetHelpViewer(m_viewer);
        AfxSetMimeDefaultQuery(m_query);
        AfxSetMessageBoxHandler(m_messageBoxes);
        QDir::setCurrent(m_oldDir);
    }

    // The UTF-8 path the replaced chooser answers with; without a value it acts as a cancelled
    // dialog.
    std::optional<std::string> m_chosen;
    QWidget* m_pChooserOwner = nullptr;
    QString m_chooserTitle;
    QString m_chooserStart;
    std::vector<QString> m_opened;
    std::vector<QString> m_help;
    bool m_bRegistered = false;  // what the desktop answers about a CHM viewer
    std::vector<QString> m_queried;
    std::vector<MessageBoxRequest> m_messages;

private:
    QString m_oldDir;
    AfxFolderChooser m_chooser;
    AfxShellOpener m_opener;
    AfxHelpViewer m_viewer;
    AfxMimeDefaultQuery m_query;
    MessageBoxHandler m_messageBoxes;
};

TEST_F(ShellTest, FolderChooserGivesTheFolderInWindows1251)
{
    CWnd frame;
    CreateTopLevel(frame);
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &frame, 1));
    struct Row {
        const char* name;
        std::optional<std::string> chosen;
        std::optional<std::string> expected;  // UTF-8 of the Windows-1251 result
    };
    // The third row needs composing before conversion: Windows-1251 has no combining breve
    // (U+0306), but it does have the single letter й.
    const Row rows[] = {
        {"a Cyrillic path", "/home/ред/Номер 12", "/home/ред/Номер 12"},
        {"the root", "/", "/"},
        {"a decomposed й is composed", "/home/и\u0306", "/home/й"},
        {"cancelled", std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_chosen = row.chosen;
        const std::optional<CString> folder = AfxBrowseForFolder(&child, W("Выберите главную папку"));
        // The call is given child, but the chooser receives the top-level window that contains it.
        EXPECT_EQ(m_pChooserOwner, frame.GetSafeHwnd());
        EXPECT_EQ(m_chooserTitle, Q("Выберите главную папку"));
        // Fatal on purpose: once both sides agree, a folder present below means row.expected can
        // be dereferenced too.
        ASSERT_EQ(folder.has_value(), row.expected.has_value());
        if (folder) {
            EXPECT_EQ(*folder, W(*row.expected));
        }
    }
    EXPECT_TRUE(m_messages.empty());
}

// The chooser opens where the user works: at the folder given (the one chosen before), else
// at the current directory.
TEST_F(ShellTest, TheFolderChooserOpensAtTheFolderGivenElseTheCurrentOne)
{
    TempDir given;
    TempDir current;
    const std::string file = given.Write("a.htm", "").string();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(current.path().string())));
    // Read back and not taken from the TempDir, since the system may report the current directory
    // with symbolic links resolved.
    const QString currentPath = QDir::currentPath();
    struct Row {
        const char* name;
        CString start;
        QString expected;
    };
    // Only an existing directory is used as the start. An empty path, a path that does not exist
    // and a path to a file all fall back to the current directory.
    const Row rows[] = {
        {"a folder given", given.Program(), QString::fromStdString(given.path().string())},
        {"none given", CString(), currentPath},
        {"one that is gone", given.Program() + "/gone", currentPath},
        {"a file", *codepage::FromUtf8(file), currentPath},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        (void)AfxBrowseForFolder(nullptr, "title", row.start);
        EXPECT_EQ(m_chooserStart, row.expected);
    }
}

// The real chooser, Qt's folder dialog, shows the folder it is given.
TEST_F(ShellTest, TheRealFolderChooserShowsTheFolderGiven)
{
    // An empty function selects the built-in chooser in place of the fixture's recorder. TearDown
    // still restores the one from before the test.
    AfxSetFolderChooser({});
    TempDir given;
    QString shown;
    ModalAnswer answer(ModalAnswer::dialog, [&shown](QWidget* pDialog) {
        if (auto* pFiles = qobject_cast<QFileDialog*>(pDialog))
            shown = pFiles->directory().absolutePath();
        // Ends the modal dialog without a choice, so the call below returns no folder. The
        // directory has to be read before this.
        static_cast<QDialog*>(pDialog)->reject();
    });
    EXPECT_FALSE(AfxBrowseForFolder(nullptr, "title", given.Program()));
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(shown, QString::fromStdString(given.path().string()));
}

TEST_F(ShellTest, FolderWithoutWindows1251FormIsRefusedWithAMessage)
{
    CWnd frame;
    CreateTopLevel(frame);
    m_chosen = "/home/user/日本";
    // To the caller a refusal looks the same as a cancelled dialog: no value. The message is what
    // sets them apart.
    EXPECT_EQ(AfxBrowseForFolder(&frame, "title"), std::nullopt);
    ASSERT_EQ(m_messages.size(), 1U);
    // The text is turned back into UTF-8 to compare it. Each of the two characters without a
    // Windows-1251 form shows as one question mark.
    EXPECT_EQ(codepage::ToUtf8(m_messages[0].text),
              "Папку «/home/user/??» нельзя выбрать: в её пути есть знаки, которых нет в кодировке Windows-1251.");
    EXPECT_EQ(m_messages[0].pOwner, &frame);
}

TEST_F(ShellTest, ShellOpenHandsOnAnAbsolutePath)
{
    TempDir dir;
    QDir::setCurrent(QString::fromStdString(dir.path().string()));
    const QString here = QDir::currentPath();
    AfxShellOpen(W("Номер/index.htm"));
    AfxShellOpen(W("/srv/журнал/a.htm"));
    AfxShellOpen(CString());
    // Three calls give two entries: the relative path is joined to the current directory, the
    // absolute one passes unchanged, and the empty one opens nothing.
    EXPECT_EQ(m_opened, (std::vector<QString>{here + Q("/Номер/index.htm"), Q("/srv/журнал/a.htm")}));
}

TEST_F(ShellTest, HelpIsLookedForBesideTheProgramInTheInstalledTreeThenInTheCurrentFolder)
{
    TempDir dir;
    QDir::setCurrent(QString::fromStdString(dir.path().string()));
    // The process id keeps test programs running at the same time apart, as one of the files is
    // written beside the program and not in the temporary folder.
    const QString name = QStringLiteral("korvalent-shell-test-%1.chm").arg(QCoreApplication::applicationPid());
    const QString beside = QCoreApplication::applicationDirPath() + u'/' + name;
    const QString inCurrent = QDir::currentPath() + u'/' + name;

    AfxHtmlHelp(name.toUtf8().constData());
    EXPECT_TRUE(m_help.empty());  // missing: nothing shown, nothing said

    WriteBytes(inCurrent.toStdString(), "help");
    AfxHtmlHelp(name.toUtf8().constData());
    EXPECT_EQ(m_help, std::vector<QString>{inCurrent});

    m_help.clear();
    // The copy in the current folder is still there, so the result shows that the program's folder
    // comes first.
    WriteBytes(beside.toStdString(), "help");
    AfxHtmlHelp(name.toUtf8().constData());
    // Removed before the check, as it lies outside the temporary folder. Left in place, it would
    // also be found ahead of the installed copy tried next.
    QFile::remove(beside);
    EXPECT_EQ(m_help, std::vector<QString>{beside});

    // In an unpacked installed tree: share/korvalent beside the program's bin/.
    m_help.clear();
    const QString shareDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/korvalent");
    // Remembered so that the cleanup leaves alone a share folder that was there before the test.
    const bool bMadeShare = !QDir(shareDir).exists();
    ASSERT_TRUE(QDir().mkpath(shareDir));
    // The result is expected without the ".." step: /x/bin/../share/korvalent/name becomes
    // /x/share/korvalent/name.
    const QString installed = QDir::cleanPath(shareDir + u'/' + name);
    WriteBytes(installed.toStdString(), "help");
    AfxHtmlHelp(name.toUtf8().constData());
    QFile::remove(installed);
    if (bMadeShare)
        QDir().rmpath(shareDir);
    // The current folder still has its copy, so the installed tree is searched before it.
    EXPECT_EQ(m_help, std::vector<QString>{installed});

    // A folder of that name is not a help file.
    m_help.clear();
    // The file has to go first, because mkdir fails while something of that name exists.
    QFile::remove(inCurrent);
    ASSERT_TRUE(QDir().mkdir(name));
    AfxHtmlHelp(name.toUtf8().constData());
    EXPECT_TRUE(m_help.empty());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(ShellTest, HelpIsTheCompiledGuideWithARegisteredViewerElseItsPagesInTheBrowser)
{
    TempDir dir;
    QDir::setCurrent(QString::fromStdString(dir.path().string()));
    const QString name = QStringLiteral("korvalent-shell-test-%1.chm").arg(QCoreApplication::applicationPid());
    const QString pagesName = QStringLiteral("korvalent-shell-test-%1/index.html").arg(QCoreApplication::applicationPid());
    const QString compiled = QDir::currentPath() + u'/' + name;
    const QString pages = QDir::currentPath() + u'/' + pagesName;
    // Makes only the folder of the pages; index.html itself is written or left out by each row.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(pages).path()));
    struct Row {
        const char* name;
        bool bCompiled;
        bool bPages;
        bool bRegistered;
        QString expected;  // empty: nothing shown
        bool bAsked;       // the desktop was asked for a CHM viewer
    };
    // The query is made only when both forms exist, since only then does its answer decide. In the
    // third row a registered viewer changes nothing, and in the fourth the compiled guide is shown
    // though no viewer is registered.
    const Row rows[] = {
        {"a viewer is registered: the compiled guide", true, true, true, compiled, true},
        {"no viewer: the pages in the browser", true, true, false, pages, true},
        {"only the pages", false, true, true, pages, false},
        {"only the compiled guide, no viewer: it all the same", true, false, false, compiled, false},
        {"neither: nothing", false, false, true, QString(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row uses the same two paths, so each starts with both files removed.
        QFile::remove(compiled);
        QFile::remove(pages);
        if (row.bCompiled)
            WriteBytes(compiled.toStdString(), "ITSF");
        if (row.bPages)
            WriteBytes(pages.toStdString(), "<!DOCTYPE html>");
        m_bRegistered = row.bRegistered;
        m_help.clear();
        m_queried.clear();
        AfxHtmlHelp(name.toUtf8().constData(), pagesName.toUtf8().constData());
        // An empty expectation must become an empty list, not a list holding one empty string.
        EXPECT_EQ(m_help, row.expected.isEmpty() ? std::vector<QString>{} : std::vector<QString>{row.expected});
        EXPECT_EQ(m_queried, row.bAsked ? std::vector<QString>{QStringLiteral("application/vnd.ms-htmlhelp")}
                                        : std::vector<QString>{});
    }
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(ShellTest, TheRealQueryAsksXdgMimeAndTakesAnAnswerAsRegistered)
{
    // A stand-in xdg-mime first on PATH: it answers for one type only.
    TempDir dir;
    const std::string script = (dir.path() / "xdg-mime").string();
    // The script exits with 0 for other types as well, so only its output separates a registered
    // type from an unregistered one.
    WriteBytes(script,
                            "#!/bin/sh\n"
                            "[ \"$1 $2 $3\" = \"query default application/vnd.ms-htmlhelp\" ] && echo viewer.desktop\n"
                            "exit 0\n");
    // A newly written file is not executable by default, and the script has to be run as a
    // program.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(dir.path().string()) + ':' + oldPath);
    // The empty function installs the built-in query, and the next setter hands that query back
    // while reinstating the recorder. After both lines real can be called directly and the fixture
    // is as before.
    const AfxMimeDefaultQuery recorder = AfxSetMimeDefaultQuery({});
    const AfxMimeDefaultQuery real = AfxSetMimeDefaultQuery(recorder);
    EXPECT_TRUE(real(QStringLiteral("application/vnd.ms-htmlhelp")));
    EXPECT_FALSE(real(QStringLiteral("text/html")));  // an empty answer
    // PATH now names only the temporary folder, so an xdg-mime installed on the system cannot
    // answer once the script is removed.
    qputenv("PATH", QByteArray::fromStdString(dir.path().string()));
    std::filesystem::remove(script);
    EXPECT_FALSE(real(QStringLiteral("application/vnd.ms-htmlhelp")));  // no xdg-mime at all
    // The environment is shared by the whole process. The checks above are EXPECTs, so a failed
    // one still lets the test get here.
    qputenv("PATH", oldPath);
}

TEST_F(ShellTest, SettersHandBackTheSeamTheyReplaced)
{
    std::vector<std::string> calls;
    AfxShellOpener first = AfxSetShellOpener([&](const QString&) {
        calls.push_back("first");
        return true;
    });
    AfxShellOpener previous = AfxSetShellOpener([&](const QString&) {
        calls.push_back("second");
        return true;
    });
    // Calls the first lambda directly through the value the setter returned, while AfxShellOpen
    // reaches the second, which stays installed until TearDown.
    previous(QString());
    AfxShellOpen("x.htm");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // The fixture's recorder was the one before.
    first(QStringLiteral("/recorded"));
    EXPECT_EQ(m_opened, std::vector<QString>{QStringLiteral("/recorded")});
}

}  // namespace
