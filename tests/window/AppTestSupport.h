// SPDX-License-Identifier: MIT
#pragma once
// Helpers of the window tests: small issue folders on disk, the current directory for one
// test, answering a popup or modal window from the event loop, and a fixture with the
// steps the tests share (opening an article, clicks and keys in the panes).

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/window/AppFixture.h"
#include "document/CKorvalentDoc.h"
#include "framework/PrivateDir.h"
#include "issue/IssueFolder.h"
#include "tests/support/FileState.h"
#include "tests/support/Files.h"
#include "tests/support/ModalHelpers.h"
#include "tests/support/TempDir.h"

// Qt texts in test messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (const QString& s : list)
        *os << '"' << s.toStdString() << "\" ";
    *os << '}';
}

// A UTF-8 literal as Qt text.
inline QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A Windows-1251 string in UTF-8, for comparisons that read well.
inline std::string U(const CString& s)
{
    return codepage::ToUtf8(s);
}

inline std::string SourceDir()
{
    return KORVALENT_SOURCE_DIR;
}

inline std::string SampleIssue()
{
    return SourceDir() + "/examples/sample-issue";
}

// A small article in Windows-1251 (the lines are given in UTF-8): each line of the body
// becomes one line of the pane's text.
inline std::string Article(std::string_view line1, std::string_view line2 = {})
{
    std::string html = "<html><head></head>\r\n<body>\r\n<p>";
    html += line1;
    html += "</p>\r\n";
    if (!line2.empty()) {
        html += "<p>";
        html += line2;
        html += "</p>\r\n";
    }
    html += "</body></html>\r\n";
    const std::optional<CString> bytes = codepage::FromUtf8(html);
    EXPECT_TRUE(bytes.has_value()) << html;
    return bytes ? std::string(bytes->view()) : std::string();
}

// The current directory for the life of the object; the previous one comes back after.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& path)
    {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer))
            m_previous = buffer;
        EXPECT_EQ(::chdir(path.c_str()), 0) << path;
    }
    ~CurrentDirectory()
    {
        if (!m_previous.empty())
            (void)::chdir(m_previous.c_str());
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::string m_previous;
};

// The application fixture with the steps the window tests share.
class AppTest : public AppFixture {
protected:
    void TearDown() override
    {
        CloseModalWindows();
        AppFixture::TearDown();
    }

    // A row that exists, double-clicked.
    void DoubleClickRow(int row)
    {
        if (row < 0 || row >= List()->count()) {
            ADD_FAILURE() << "no row " << row << " to double-click";
            return;
        }
        AppFixture::DoubleClickRow(row);
    }

    // The names in the list, as shown.
    [[nodiscard]] QStringList ListTexts() const
    {
        QStringList texts;
        for (int i = 0; i < List()->count(); ++i)
            texts << List()->item(i)->text();
        return texts;
    }
    // The left pane's table, in UTF-8.
    [[nodiscard]] std::vector<std::string> TableNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < Left()->m_nFiles; ++i)
            names.push_back(U(Left()->m_strFiles[static_cast<std::size_t>(i)]));
        return names;
    }
    [[nodiscard]] std::string WorkingPath() const { return U(Left()->m_strPath); }

    // The row of a name in the list; fails the test when it is not listed.
    [[nodiscard]] int RowOf(const std::string& name) const
    {
        const int row = ListTexts().indexOf(QString::fromStdString(name));
        EXPECT_GE(row, 0) << name << " is not listed";
        return row;
    }
    // The set-up of most folder tests: small articles (a name and the line of its body each)
    // written into the folder, and the folder chosen.
    void ChooseArticles(const TempDir& folder, std::initializer_list<std::pair<const char*, const char*>> articles)
    {
        for (const auto& [name, line] : articles)
            folder.Write(name, Article(line));
        ChooseFolder(folder.path().string());
    }
    // Chooses the folder and double-clicks the article's name in the list.
    void OpenFromList(const TempDir& folder, const std::string& name)
    {
        ChooseFolder(folder.path().string());
        DoubleClickRow(RowOf(name));
    }

    // Selects characters [from, to) of the article text.
    void SelectText(int from, int to) const
    {
        Text()->setTextCursor({from, to});
    }
    // A right-button press and release on the text's viewport.
    void RightClickText(QPoint point = QPoint(5, 5)) const
    {
        QTest::mousePress(Text()->viewport(), Qt::RightButton, {}, point);
        QTest::mouseRelease(Text()->viewport(), Qt::RightButton, {}, point);
        QApplication::processEvents();
    }
    // A left click in the text, which makes the right pane the active one.
    void ClickText() const
    {
        QTest::mouseClick(Text()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QApplication::processEvents();
    }
    // A key as the user presses it in the widget.
    static void Press(QWidget* pWidget, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(pWidget, key, mods);
        QApplication::processEvents();
    }

    // The action of a menu item: in the menu bar itself, or in one of its popups.
    [[nodiscard]] QAction* MenuAction(const char* utf8Text) const
    {
        const QString text = Q(utf8Text);
        for (QAction* pTop : Frame()->GetMainWindow()->menuBar()->actions()) {
            if (pTop->text() == text)
                return pTop;
            if (QMenu* pPopup = pTop->menu()) {
                for (QAction* pItem : pPopup->actions()) {
                    if (pItem->text() == text)
                        return pItem;
                }
            }
        }
        return nullptr;
    }

    [[nodiscard]] static std::string HandOffFile() { return U(AfxPrivateFilePath(kTempFileName)); }
};
