/*
 * Exercises choosing a folder, opening a path and showing help without touching the desktop. A
 * test sets what the chooser will answer, calls the framework function and then reads what reached
 * the recorders: the owner and title, the paths, the message requests. Framework text is
 * Windows-1251 while the recorders see Qt strings, so the checks cover the conversion as well as
 * the path that is handed on. The handlers and the current directory belong to the whole process,
 * so every test must leave them as it found them.
 */
#include "framework/qt/Shell.h"
#include "framework/CodePage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/MessageBox.h"
#include "QtTestSupport.h"
#include "tests/framework/TestSupport.h"

namespace {

// Replaces the three seams and the message boxes with recorders, and restores them and the
// current directory afterwards.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = QDir::currentPath();
        // The recorders hold this, so they must be uninstalled before the fixture is destroyed.
        // m_chosen is read when the chooser is called, which lets a test set it after SetUp and
        // change it from row to row.
        m_chooser = AfxSetFolderChooser([this](QWidget* pOwner, const QString& title) {
            m_pChooserOwner = pOwner;
            m_chooserTitle = title;
            return m_chosen;
        });
        m_opener = AfxSetShellOpener([this](const QString& path) {
            m_opened.push_back(path);
            return true;
        });
        m_viewer = AfxSetHelpViewer([this](const QString& path) { m_help.push_back(path); });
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
        AfxSetMessageBoxHandler(m_messageBoxes);
        // A test may have made its own temporary folder the current one, and that TempDir object
        // is destroyed before TearDown runs, so the way back has to be the path saved in SetUp.
        QDir::setCurrent(m_oldDir);
    }

    // Empty stands for a cancelled dialog, which is also the answer when a test sets nothing.
    std::optional<std::string> m_chosen;
    QWidget* m_pChooserOwner = nullptr;
    QString m_chooserTitle;
    std::vector<QString> m_opened;
    std::vector<QString> m_help;
    std::vector<MessageBoxRequest> m_messages;

private:
    QString m_oldDir;
    AfxFolderChooser m_chooser;
    AfxShellOpener m_opener;
    AfxHelpViewer m_viewer;
    MessageBoxHandler m_messageBoxes;
};

TEST_F(ShellTest, FolderChooserGivesTheFolderInWindows1251)
{
    CWnd frame;
    CreateTopLevel(frame);
    // The child is passed as the owner but the frame is expected in the recorder, which shows that
    // the chooser is given the top-level window.
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &frame, 1));
    struct Row {
        const char* name;
        std::optional<std::string> chosen;
        std::optional<std::string> expected;  // UTF-8 of the Windows-1251 result
    };
    // The decomposed й is two code points, и and U+0306. Windows-1251 has a й but no combining
    // breve, so without composing first this path would have no form in it.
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
        EXPECT_EQ(m_pChooserOwner, frame.GetSafeHwnd());
        EXPECT_EQ(m_chooserTitle, Q("Выберите главную папку"));
        // Stops the test on a mismatch, so that row.expected can be dereferenced below whenever
        // folder has a value.
        ASSERT_EQ(folder.has_value(), row.expected.has_value());
        if (folder) {
            EXPECT_EQ(*folder, W(*row.expected));
        }
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ShellTest, FolderWithoutWindows1251FormIsRefusedWithAMessage)
{
    CWnd frame;
    CreateTopLevel(frame);
    // Neither of the last two characters exists in Windows-1251, so each appears as one question
    // mark in the message. The result is empty just as after a cancel; the message is what tells
    // the two apart.
    m_chosen = "/home/user/日本";
    EXPECT_EQ(AfxBrowseForFolder(&frame, "title"), std::nullopt);
    ASSERT_EQ(m_messages.size(), 1U);
    EXPECT_EQ(codepage::ToUtf8(m_messages[0].text),
              "Папку «/home/user/??» нельзя выбрать: в её пути есть знаки, которых нет в кодировке Windows-1251.");
    EXPECT_EQ(m_messages[0].pOwner, &frame);
}

TEST_F(ShellTest, ShellOpenHandsOnAnAbsolutePath)
{
    TempDir dir;
    QDir::setCurrent(QString::fromStdString(dir.path().string()));
    // Read back from Qt rather than taken from dir, since the system may report the current folder
    // with symbolic links resolved and the strings would then differ.
    const QString here = QDir::currentPath();
    AfxShellOpen(W("Номер/index.htm"));
    AfxShellOpen(W("/srv/журнал/a.htm"));
    // An empty path opens nothing: three calls, but only two recorded paths.
    AfxShellOpen(CString());
    EXPECT_EQ(m_opened, (std::vector<QString>{here + Q("/Номер/index.htm"), Q("/srv/журнал/a.htm")}));
}

TEST_F(ShellTest, HelpIsLookedForBesideTheProgramThenInTheCurrentFolder)
{
    TempDir dir;
    QDir::setCurrent(QString::fromStdString(dir.path().string()));
    // The process id keeps test processes that share the program's folder from finding each
    // other's help file.
    const QString name = QStringLiteral("korvalent-shell-test-%1.chm").arg(QCoreApplication::applicationPid());
    const QString beside = QCoreApplication::applicationDirPath() + u'/' + name;
    const QString inCurrent = QDir::currentPath() + u'/' + name;

    AfxHtmlHelp(name.toUtf8().constData());
    EXPECT_TRUE(m_help.empty());  // missing: nothing shown, nothing said

    TempDir::WriteFileBytes(inCurrent.toStdString(), "help");
    AfxHtmlHelp(name.toUtf8().constData());
    EXPECT_EQ(m_help, std::vector<QString>{inCurrent});

    m_help.clear();
    // The copy in the current folder is still there, so finding this one proves that the program's
    // folder is searched first.
    TempDir::WriteFileBytes(beside.toStdString(), "help");
    AfxHtmlHelp(name.toUtf8().constData());
    // Removed straight after the call, as the program's folder is not temporary and the file would
    // outlive the test.
    QFile::remove(beside);
    EXPECT_EQ(m_help, std::vector<QString>{beside});

    // A folder of that name is not a help file.
    m_help.clear();
    // The file has to go before mkdir can take its name; QDir() stands for the current folder, so
    // the new folder lands at the same path.
    QFile::remove(inCurrent);
    ASSERT_TRUE(QDir().mkdir(name));
    AfxHtmlHelp(name.toUtf8().constData());
    EXPECT_TRUE(m_help.empty());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(ShellTest, SettersHandBackTheSeamTheyReplaced)
{
    // Both lambdas refer to this local, and the second stays installed until TearDown, so nothing
    // may open a path between the end of the test body and that point.
    std::vector<std::string> calls;
    AfxShellOpener first = AfxSetShellOpener([&](const QString&) {
        calls.push_back("first");
        return true;
    });
    AfxShellOpener previous = AfxSetShellOpener([&](const QString&) {
        calls.push_back("second");
        return true;
    });
    // previous is the "first" lambda handed back by the second call, while AfxShellOpen reaches
    // the one now installed; hence the order "first", "second".
    previous(QString());
    AfxShellOpen("x.htm");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // The fixture's recorder was the one before.
    first(QStringLiteral("/recorded"));
    EXPECT_EQ(m_opened, std::vector<QString>{QStringLiteral("/recorded")});
}

}  // namespace
