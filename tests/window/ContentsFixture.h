// SPDX-License-Identifier: MIT
#pragma once
// The contents commands through the running application: a temporary issue folder, the
// frame's menu items and toolbar buttons, the title dialog answered from the event loop,
// and the batch tool beside the window. The expected page is built by
// tests/support/ExpectedPage.h.

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/window/AppFixture.h"
#include "tests/support/ExpectedPage.h"
#include "tests/support/Files.h"
#include "tests/support/ModalHelpers.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

namespace contents_test {

namespace fs = std::filesystem;

// The Windows-1251 bytes of UTF-8 text that has them.
inline std::string W1251(std::string_view utf8)
{
    const std::optional<CString> s = codepage::FromUtf8(utf8);
    EXPECT_TRUE(s.has_value()) << utf8;
    return s ? std::string(s->view()) : std::string();
}

// Lowers this process's file size limit for its lifetime; the program ignores SIGXFSZ, so a
// write past the limit fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t nBytes)
    {
        m_bSet = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        rlimit limit = m_old;
        limit.rlim_cur = nBytes;
        m_bSet = m_bSet && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        EXPECT_TRUE(m_bSet) << "cannot lower the file size limit";
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
        if (m_bSet)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
    }

private:
    rlimit m_old{};
    bool m_bSet = false;
};

// The title dialog's edit: a multi-line edit or a one-line one.
inline QWidget* TitleEdit(QDialog* pDialog)
{
    if (auto* pText = pDialog->findChild<QPlainTextEdit*>())
        return pText;
    return pDialog->findChild<QLineEdit*>();
}

inline QString EditText(QWidget* pEdit)
{
    if (auto* pText = qobject_cast<QPlainTextEdit*>(pEdit))
        return pText->toPlainText();
    if (auto* pLine = qobject_cast<QLineEdit*>(pEdit))
        return pLine->text();
    return {};
}

inline void SetEditText(QWidget* pEdit, const QString& text)
{
    if (auto* pText = qobject_cast<QPlainTextEdit*>(pEdit))
        pText->setPlainText(text);
    else if (auto* pLine = qobject_cast<QLineEdit*>(pEdit))
        pLine->setText(text);
}

inline QPushButton* FindButton(QDialog* pDialog, const char* utf8Text)
{
    for (QPushButton* pButton : pDialog->findChildren<QPushButton*>()) {
        if (pButton->text() == QString::fromUtf8(utf8Text))
            return pButton;
    }
    return nullptr;
}

// How the test ends the title dialog.
enum class Ending {
    EnterKey,      // Enter in the edit presses the default button "Ввести"
    KeypadEnter,
    OkButton,      // a click on "Ввести"
    EscKey,
    CancelButton,  // a click on "Отменить"
    CloseBox,
};

// What a run of the correction showed.
struct TitleDialogRun {
    bool bShown = false;
    QString caption;
    QString shownText;               // the edit's text as the dialog opened
    bool bAutoRunningWhileShown = true;
    QWidget* pOwnerWindow = nullptr;  // the window the dialog belongs to
    bool bLeftOpen = false;          // the guard timer had to close it
};

class ContentsFixture : public AppFixture {
protected:
    // The issue of the worked example: two short articles.
    void WriteArticles() { WriteArticles(dir.path()); }
    static void WriteArticles(const fs::path& folder)
    {
        WriteBytes(folder / "a.htm", "<html><body><p>Alpha article</p></body></html>\n");
        WriteBytes(folder / "b.htm", "<html><body><p>Beta article</p></body></html>\n");
    }

    void ChooseDir(const fs::path& folder) { ChooseFolder(folder.string()); }

    [[nodiscard]] std::string Page() const { return ReadBytes(dir / "index.htm"); }
    [[nodiscard]] std::string PathNow() const { return codepage::ToUtf8(Left()->m_strPath); }

    [[nodiscard]] int RowOf(const char* utf8Name) const
    {
        const QList<QListWidgetItem*> items = List()->findItems(QString::fromUtf8(utf8Name), Qt::MatchExactly);
        EXPECT_EQ(items.size(), 1) << utf8Name;
        return items.isEmpty() ? -1 : List()->row(items.front());
    }

    void DoubleClick(const char* utf8Name)
    {
        const int row = RowOf(utf8Name);
        ASSERT_GE(row, 0);
        DoubleClickRow(row);
    }

    // The toolbar button of a command, as the user presses it: the idle update first.
    [[nodiscard]] QAction* Button(UINT nID) const { return Frame()->m_wndToolBar.GetButtonAction(nID); }
    void Press(UINT nID)
    {
        app->OnIdle(0);
        QAction* pButton = Button(nID);
        ASSERT_NE(pButton, nullptr);
        ASSERT_TRUE(pButton->isEnabled()) << "button " << nID << " is disabled";
        pButton->trigger();
        QApplication::processEvents();
    }

    // The item of a command in a popup of the menu bar, and its popup; or a command item
    // standing in the bar itself (popup null).
    struct MenuItem {
        QMenu* pPopup = nullptr;
        QAction* pAction = nullptr;
    };
    [[nodiscard]] MenuItem FindMenuItem(UINT nID) const
    {
        for (QAction* pTop : Frame()->GetMainWindow()->menuBar()->actions()) {
            if (!pTop->menu()) {
                if (pTop->data().toUInt() == nID)
                    return {nullptr, pTop};
                continue;
            }
            for (QAction* pItem : pTop->menu()->actions()) {
                if (!pItem->isSeparator() && pItem->data().toUInt() == nID)
                    return {pTop->menu(), pItem};
            }
        }
        return {};
    }

    // Runs ID_MODE_CORRECT from its toolbar button; while the title dialog runs, answer()
    // is called once with the dialog and its edit. A guard timer closes a dialog that the
    // answer left open, so a broken test fails instead of hanging.
    TitleDialogRun RunCorrection(const std::function<void(QDialog*, QWidget*)>& answer)
    {
        TitleDialogRun run;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!pDialog)
                return;
            poll.stop();
            run.bShown = true;
            run.caption = pDialog->windowTitle();
            run.bAutoRunningWhileShown = Frame()->m_bAutoRunning;
            run.pOwnerWindow = pDialog->parentWidget() ? pDialog->parentWidget()->window() : nullptr;
            QWidget* pEdit = TitleEdit(pDialog);
            run.shownText = EditText(pEdit);
            if (pEdit)
                answer(pDialog, pEdit);
        });
        QTimer guard;
        guard.setSingleShot(true);
        guard.setInterval(10000);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (QWidget* pModal = QApplication::activeModalWidget()) {
                run.bLeftOpen = true;
                pModal->close();
            }
        });
        poll.start();
        guard.start();
        Press(ID_MODE_CORRECT);
        poll.stop();
        guard.stop();
        EXPECT_TRUE(run.bShown) << "the title dialog did not open";
        EXPECT_FALSE(run.bLeftOpen) << "the title dialog was left open";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        return run;
    }

    // Runs the correction command where it should show no dialog; a title dialog that it
    // shows all the same is closed by a timer. Whether a dialog was shown.
    bool CorrectWithoutDialog()
    {
        bool bShown = false;
        QTimer guard;
        guard.setInterval(20);
        QObject::connect(&guard, &QTimer::timeout, [&bShown] { bShown = CloseModalWindows() || bShown; });
        guard.start();
        Press(ID_MODE_CORRECT);
        guard.stop();
        return bShown;
    }

    // The correction with a title typed (when given) and the dialog ended so.
    TitleDialogRun Correct(const std::optional<QString>& title, Ending ending)
    {
        return RunCorrection([&](QDialog* pDialog, QWidget* pEdit) {
            if (title)
                SetEditText(pEdit, *title);
            End(pDialog, pEdit, ending);
        });
    }

    static void End(QDialog* pDialog, QWidget* pEdit, Ending ending)
    {
        switch (ending) {
        case Ending::EnterKey:
            QTest::keyClick(pEdit, Qt::Key_Return);
            break;
        case Ending::KeypadEnter:
            QTest::keyClick(pEdit, Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case Ending::OkButton:
            if (QPushButton* pOk = FindButton(pDialog, "Ввести"))
                pOk->click();
            break;
        case Ending::EscKey:
            QTest::keyClick(pEdit, Qt::Key_Escape);
            break;
        case Ending::CancelButton:
            if (QPushButton* pCancel = FindButton(pDialog, "Отменить"))
                pCancel->click();
            break;
        case Ending::CloseBox:
            pDialog->close();
            break;
        }
    }

    TempDir dir;
};

}  // namespace contents_test
