// SPDX-License-Identifier: MIT
// The contents commands in the window: the automatic contents page, the title correction
// through the title dialog, view as HTML, and when the three may be chosen.

#include <QClipboard>

#include "framework/PrivateDir.h"
#include "tests/window/ContentsFixture.h"
#include "tests/support/FileState.h"

namespace contents_test {
namespace {

// This file's tests, on the window with a folder chosen (ContentsFixture).
class ContentsCommandsTest : public ContentsFixture {};

const QString kTitleUtf8 = QString::fromUtf8("Новости спорта");



TEST_F(ContentsCommandsTest, TheWorkedExampleFromTheFolderToACorrectedTitle)
{
    WriteArticles();
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());
    ASSERT_EQ(List()->count(), 2);

    Press(ID_MODE_AUTO);
    const std::string head = PageHead();
    ASSERT_EQ(head.size(), 294u);
    const std::string generated = Page();
    EXPECT_EQ(generated, head + PageEntry("a.htm", "a.htm") + PageEntry("b.htm", "b.htm") + kPageClosing);
    EXPECT_EQ(generated.size(), 378u);
    EXPECT_EQ(PathNow(), (dir / "index.htm").string());
    EXPECT_FALSE(Frame()->m_bAutoRunning);

    DoubleClick("b.htm");
    EXPECT_EQ(Caption(), QString("b.htm - Korvalent"));
    EXPECT_EQ(PathNow(), (dir / "b.htm").string());

    const std::string title = W1251("Новости спорта");
    ASSERT_EQ(title.size(), 14u);
    TitleDialogRun run = Correct(kTitleUtf8, Ending::EnterKey);
    EXPECT_EQ(run.caption, QString::fromUtf8("Название статьи"));
    EXPECT_EQ(run.shownText, QString("b.htm"));
    EXPECT_EQ(run.pOwnerWindow, Frame()->GetSafeHwnd()->window());
    std::string corrected = generated;
    corrected.replace(corrected.find("\">b.htm<") + 2, 5, title);
    EXPECT_EQ(Page(), corrected);
    EXPECT_EQ(Page(), head + PageEntry("a.htm", "a.htm") + PageEntry("b.htm", title) + kPageClosing);
    EXPECT_EQ(PathNow(), (dir / "index.htm").string());
    EXPECT_EQ(Caption(), QString("b.htm - Korvalent")) << "the correction opens no document";
    EXPECT_TRUE(Text()->toPlainText().contains("Beta article"));

    // Again without a new double-click: the name is now index.htm, which has no entry. A
    // message stands in place of the dialog, names the article the window still shows, and
    // nothing is written.
    const FileState stamp = FileState::Of(dir / "index.htm");
    EXPECT_FALSE(CorrectWithoutDialog());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(MessageTexts()[0], "Статья не выбрана: после создания оглавления или корректировки откройте «b.htm» "
                                 "ещё раз двойным щелчком в списке, затем откорректируйте её название.");
    EXPECT_EQ(Page(), corrected);
    EXPECT_EQ(FileState::Of(dir / "index.htm"), stamp) << "the page was written again";
    messages.clear();

    DoubleClick("b.htm");
    run = Correct(QString("typed, then cancelled"), Ending::EscKey);
    EXPECT_EQ(run.shownText, kTitleUtf8);
    EXPECT_EQ(Page(), corrected);
    EXPECT_EQ(PathNow(), (dir / "index.htm").string());

    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.htm", "b.htm", "index.htm"}));
    EXPECT_TRUE(messages.empty());
}

// The page made again after corrections and a late article: the corrected titles stay, the
// new article gets its file name.
TEST_F(ContentsCommandsTest, MakingThePageAgainKeepsTheCorrectedTitles)
{
    WriteArticles();
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());
    Press(ID_MODE_AUTO);
    DoubleClick("a.htm");
    Correct(QString::fromUtf8("Передовица"), Ending::EnterKey);
    DoubleClick("b.htm");
    Correct(kTitleUtf8, Ending::EnterKey);
    const std::string corrected = PageHead() + PageEntry("a.htm", W1251("Передовица")) + PageEntry("b.htm", W1251("Новости спорта"));
    ASSERT_EQ(Page(), corrected + kPageClosing);

    WriteBytes(dir / "c.htm", "<p>Late article</p>\n");
    ChooseDir(dir.path());
    ASSERT_EQ(List()->count(), 4);
    Press(ID_MODE_AUTO);

    EXPECT_EQ(Page(), corrected + PageEntry("c.htm", "c.htm") + kPageClosing);
    EXPECT_TRUE(messages.empty());
}

// Names that would break the page or its link: the page gets their safe form, and the
// correction finds their entries by it.
TEST_F(ContentsCommandsTest, NamesThatWouldBreakThePageAreWrittenSafelyAndCorrected)
{
    WriteBytes(dir / "Issue #5.htm", "<p>Fifth</p>\n");
    WriteBytes(dir / "<b>x.htm", "<p>Bold</p>\n");
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());
    Press(ID_MODE_AUTO);
    ASSERT_EQ(Page(), PageHead() + PageEntry("%3Cb%3Ex.htm", "&lt;b&gt;x.htm") +
                          PageEntry("Issue %235.htm", "Issue #5.htm") + kPageClosing);

    DoubleClick("Issue #5.htm");
    Correct(QString::fromUtf8("Пятый"), Ending::EnterKey);
    DoubleClick("<b>x.htm");
    Correct(QString::fromUtf8("Жирный"), Ending::EnterKey);

    EXPECT_EQ(Page(), PageHead() + PageEntry("%3Cb%3Ex.htm", W1251("Жирный")) +
                          PageEntry("Issue %235.htm", W1251("Пятый")) + kPageClosing);
    EXPECT_TRUE(messages.empty());
}

// The page is made from the folder as it is at the command, without choosing it again: a late
// article is listed and linked under its file name, a deleted one leaves the list and the
// page, the corrected titles stay. The flag, the selected name and "Как HTML" on the page
// made are as before the command.
TEST_F(ContentsCommandsTest, MakingThePageAgainTakesTheFolderAsItIsNow)
{
    WriteArticles();
    WriteBytes(dir / "old.htm", "<p>Withdrawn article</p>\n");
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());
    Press(ID_MODE_AUTO);
    DoubleClick("a.htm");
    Correct(QString::fromUtf8("Передовица"), Ending::EnterKey);
    DoubleClick("b.htm");
    Correct(kTitleUtf8, Ending::EnterKey);
    const std::string corrected = PageEntry("a.htm", W1251("Передовица")) + PageEntry("b.htm", W1251("Новости спорта"));
    ASSERT_EQ(Page(), PageHead() + corrected + PageEntry("old.htm") + kPageClosing);

    WriteBytes(dir / "c.htm", "<p>Late article</p>\n");
    fs::remove(dir / "old.htm");
    // What a writer killed meanwhile left beside the page goes with the next page written.
    const std::string left = ".index.htm.korvalent-" + AfxHostNamePart() + "-12345-abcdef.tmp";
    WriteBytes(dir / left, "half a page");
    Press(ID_MODE_AUTO);

    EXPECT_FALSE(fs::exists(dir / left));
    EXPECT_EQ(Page(), PageHead() + corrected + PageEntry("c.htm") + kPageClosing);
    EXPECT_EQ(List()->count(), 4);
    EXPECT_EQ(RowOf("c.htm"), 2);
    EXPECT_TRUE(List()->findItems("old.htm", Qt::MatchExactly).isEmpty());
    EXPECT_EQ(Left()->m_nFiles, 4);
    EXPECT_EQ(codepage::ToUtf8(Left()->m_strFiles[2]), "c.htm");
    EXPECT_EQ(List()->currentRow(), RowOf("b.htm")) << "the selected name is kept";
    EXPECT_TRUE(Left()->m_bFileSelected);
    EXPECT_EQ(PathNow(), (dir / "index.htm").string());
    Press(ID_VIEW_AS_HTML);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toStdString(), (dir / "index.htm").string());

    // The new article opens and is corrected at once; a selected name that is gone leaves
    // nothing selected.
    DoubleClick("c.htm");
    Correct(QString::fromUtf8("Поздняя статья"), Ending::EnterKey);
    EXPECT_EQ(Page(), PageHead() + corrected + PageEntry("c.htm", W1251("Поздняя статья")) + kPageClosing);
    fs::remove(dir / "c.htm");
    Press(ID_MODE_AUTO);
    EXPECT_EQ(Page(), PageHead() + corrected + kPageClosing);
    EXPECT_EQ(List()->currentRow(), -1);
    EXPECT_TRUE(messages.empty());
}

// A title typed over two lines (Ctrl+Enter) is written so, and the page made again keeps it
// byte for byte.
TEST_F(ContentsCommandsTest, MakingThePageAgainKeepsATitleWithALineBreak)
{
    WriteArticles();
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());
    Press(ID_MODE_AUTO);
    DoubleClick("b.htm");
    RunCorrection([](QDialog* pDialog, QWidget* pEdit) {
        SetEditText(pEdit, QString::fromUtf8("Новости"));
        if (auto* pText = qobject_cast<QPlainTextEdit*>(pEdit))
            pText->moveCursor(QTextCursor::End);
        QTest::keyClick(pEdit, Qt::Key_Return, Qt::ControlModifier);
        if (auto* pText = qobject_cast<QPlainTextEdit*>(pEdit))
            pText->insertPlainText(QString::fromUtf8("спорта"));
        End(pDialog, pEdit, Ending::EnterKey);
    });
    const std::string corrected = PageEntry("a.htm") + PageEntry("b.htm", W1251("Новости\nспорта"));
    ASSERT_EQ(Page(), PageHead() + corrected + kPageClosing);

    WriteBytes(dir / "c.htm", "<p>Late article</p>\n");
    Press(ID_MODE_AUTO);

    EXPECT_EQ(Page(), PageHead() + corrected + PageEntry("c.htm") + kPageClosing);
    EXPECT_TRUE(messages.empty());
}

// The rescan says what it could not list, as the scan does, each time the page is made.
TEST_F(ContentsCommandsTest, MakingThePageAgainCountsTheNamesItCannotList)
{
    WriteArticles();
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());
    WriteBytes(dir / "Знак ✓.htm", "<p>Sign</p>\n");
    Press(ID_MODE_AUTO);

    EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                  "Не показан 1 файл: в его имени есть знаки, которых нет в кодировке Windows-1251: "
                                  "«Знак ?.htm»."});
    EXPECT_EQ(Page(), PageHead() + PageEntry("a.htm") + PageEntry("b.htm") + kPageClosing);
    EXPECT_EQ(List()->count(), 2);
}

// An old page that cannot be read: the message names it and the reason, and the page is
// made from the file names all the same.
TEST_F(ContentsCommandsTest, AnOldPageThatCannotBeReadIsNamedAndThePageIsStillWritten)
{
    WriteArticles();
    WriteBytes(dir / "index.htm", PageHead() + PageEntry("a.htm", "Alpha") + kPageClosing);
    for (const fs::path& p : {dir.path(), dir / "a.htm", dir / "b.htm", dir / "index.htm"})
        ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod((dir / "index.htm").c_str(), 0200), 0);  // writable, not readable
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());

    const std::optional<std::string> report = RunUnprivileged([this] {
        Frame()->ExecuteCommand(ID_MODE_AUTO);
        std::string out = std::to_string(messages.size()) + "\n";
        for (const MessageBoxRequest& m : messages)
            out += std::to_string(m.nType & 0xF0) + " " + codepage::ToUtf8(m.text) + "\n";
        return out;
    });
    if (!report)
        GTEST_SKIP() << "could not run the command without root's powers";

    const std::string page = (dir / "index.htm").string();
    EXPECT_EQ(*report, "1\n" + std::to_string(MB_ICONWARNING) + " Не удалось прочитать прежнее оглавление «" + page +
                           "»: Permission denied. Исправленные названия не перенесены: оглавление составлено из "
                           "имён файлов.\n");
    EXPECT_EQ(Page(), PageHead() + PageEntry("a.htm", "a.htm") + PageEntry("b.htm", "b.htm") + kPageClosing);
}

// Every way of ending the dialog: the two that confirm write the typed title, the three that
// cancel write nothing and keep the text the dialog opened with. The page has CR LF line
// ends, as after an edit by hand, so that any rewrite shows: it writes LF.
TEST_F(ContentsCommandsTest, OnlyConfirmingTheDialogWritesThePage)
{
    struct Row {
        const char* name;
        Ending ending;
        bool bWritten;
    };
    const Row rows[] = {
        {"Enter presses the default button", Ending::EnterKey, true},
        {"the keypad's Enter too", Ending::KeypadEnter, true},
        {"the button Ввести", Ending::OkButton, true},
        {"Esc", Ending::EscKey, false},
        {"the button Отменить", Ending::CancelButton, false},
        {"the close box", Ending::CloseBox, false},
    };
    WriteArticles();
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());
    std::string crlfPage;
    for (const char ch : PageHead() + PageEntry("a.htm", "a.htm") + PageEntry("b.htm", "b.htm") + kPageClosing)
        crlfPage += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteBytes(dir / "index.htm", crlfPage);
        DoubleClick("b.htm");
        Correct(QString::fromUtf8("Спорт"), row.ending);
        if (row.bWritten)
            EXPECT_EQ(Page(), PageHead() + PageEntry("a.htm", "a.htm") + PageEntry("b.htm", W1251("Спорт")) + kPageClosing);
        else
            EXPECT_EQ(Page(), crlfPage);
        EXPECT_EQ(std::string(Left()->m_dlgTitle.m_strTitle.view()), row.bWritten ? W1251("Спорт") : "b.htm");
        EXPECT_EQ(PathNow(), (dir / "index.htm").string());
        EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.htm", "b.htm", "index.htm"}));
    }
    EXPECT_TRUE(messages.empty());
}

// Another writer changes the page while the dialog is open: the correction goes into the page
// as it is then, never into the one the dialog was opened on, also where the change keeps the
// page's size and the file.
TEST_F(ContentsCommandsTest, APageChangedWhileTheDialogIsOpenKeepsTheChange)
{
    const std::string before = PageHead() + PageEntry("a.htm", "Alpha") + PageEntry("b.htm", "b.htm") + kPageClosing;
    struct Row {
        const char* name;
        std::function<void()> change;
        std::string expected;
    };
    const Row rows[] = {
        {"replaced by a page with another entry",
         [&] {
             WriteBytes(dir / "index.new", PageHead() + PageEntry("a.htm", "Alpha") + PageEntry("b.htm", "b.htm") +
                                               PageEntry("c.htm", "Gamma") + kPageClosing);
             fs::rename(dir / "index.new", dir / "index.htm");
         },
         PageHead() + PageEntry("a.htm", "Alpha") + PageEntry("b.htm", W1251("Спорт")) + PageEntry("c.htm", "Gamma") +
             kPageClosing},
        {"rewritten in place, its size kept",
         [&] {
             std::string changed = before;
             changed.replace(changed.find("Alpha"), 5, "Omega");
             WriteBytes(dir / "index.htm", changed);  // the same file, truncated and written
         },
         PageHead() + PageEntry("a.htm", "Omega") + PageEntry("b.htm", W1251("Спорт")) + kPageClosing},
    };
    WriteArticles();
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteBytes(dir / "index.htm", before);
        DoubleClick("b.htm");
        RunCorrection([&](QDialog* pDialog, QWidget* pEdit) {
            row.change();
            SetEditText(pEdit, QString::fromUtf8("Спорт"));
            End(pDialog, pEdit, Ending::EnterKey);
        });
        EXPECT_EQ(Page(), row.expected);
    }
    EXPECT_TRUE(messages.empty());
}

// What the dialog adds to the title: the code page of its edit, and the line break that
// Ctrl+Enter types.
TEST_F(ContentsCommandsTest, TheTypedTitleReachesThePageInWindows1251)
{
    struct Row {
        const char* name;
        std::function<void(QWidget*)> type;
        std::string linkText;
    };
    const Row rows[] = {
        {"Cyrillic and Latin", [](QWidget* e) { SetEditText(e, QString::fromUtf8("Новости: sport, ёж")); },
         W1251("Новости: sport, ёж")},
        {"characters outside Windows-1251 become references",
         [](QWidget* e) { SetEditText(e, QString::fromUtf8("Знак ✓ и 漢")); },
         W1251("Знак ") + "&#10003;" + W1251(" и ") + "&#28450;"},
        {"a character outside the BMP", [](QWidget* e) { SetEditText(e, QString::fromUtf8("Смех 😀")); },
         W1251("Смех ") + "&#128512;"},
        {"the euro sign has a byte of its own", [](QWidget* e) { SetEditText(e, QString::fromUtf8("Цена 5€")); },
         W1251("Цена 5€")},
        {"an empty title", [](QWidget* e) { SetEditText(e, QString()); }, ""},
        // The frame's Ctrl+V (ID_EDIT_PASTE) must not take the key from the dialog's edit.
        {"pasted with Ctrl+V from the clipboard",
         [](QWidget* e) {
             QApplication::clipboard()->setText(QString::fromUtf8("Из статьи ✓"));
             SetEditText(e, QString());
             QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
         },
         W1251("Из статьи ") + "&#10003;"},
        // Last: the entry then spans two lines, and the page made again carries it over so,
        // where later corrections do not find it.
        {"Ctrl+Enter breaks the line, with the page's own line end",
         [](QWidget* e) {
             SetEditText(e, QString("A"));
             if (auto* pText = qobject_cast<QPlainTextEdit*>(e))
                 pText->moveCursor(QTextCursor::End);
             QTest::keyClick(e, Qt::Key_Return, Qt::ControlModifier);
             QTest::keyClicks(e, QString("B"));
         },
         "A\nB"},
    };
    WriteArticles();
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Press(ID_MODE_AUTO);
        DoubleClick("b.htm");
        RunCorrection([&](QDialog* pDialog, QWidget* pEdit) {
            row.type(pEdit);
            End(pDialog, pEdit, Ending::EnterKey);
        });
        EXPECT_EQ(Page(), PageHead() + PageEntry("a.htm", "a.htm") + PageEntry("b.htm", row.linkText) + kPageClosing);
    }
    EXPECT_TRUE(messages.empty());
}

// A correction that has no entry to correct, or a page the writer would refuse, says so in
// place of the dialog and writes nothing: right after the page was made and right after a
// correction (which article to open again), for an article the page has no link to (also when
// a longer name's entry begins with its name), for a link without a link text, without a page,
// and for a page that is a symbolic link. The dialog keeps the text it held.
TEST_F(ContentsCommandsTest, ACorrectionWithNothingToCorrectSaysSoAndWritesNothing)
{
    const std::string page = (dir / "index.htm").string();
    const std::string kOpenAgain = "Статья не выбрана: после создания оглавления или корректировки откройте «b.htm» "
                                   "ещё раз двойным щелчком в списке, затем откорректируйте её название.";
    const std::string kNoLink = "В оглавлении «" + page + "» нет ссылки на «a.htm»: создайте оглавление заново "
                                "(Автоматически), исправленные названия сохранятся.";
    struct Row {
        const char* name;
        std::function<void()> before;  // leaves the working path as the case needs
        std::string message;
    };
    const Row rows[] = {
        {"right after the page was made", [this] { Press(ID_MODE_AUTO); }, kOpenAgain},
        {"right after a correction",
         [this] {
             DoubleClick("b.htm");
             Correct(QString::fromUtf8("Ещё раз"), Ending::EnterKey);
         },
         kOpenAgain},
        {"an article without an entry",
         [this] {
             WriteBytes(dir / "index.htm", PageHead() + PageEntry("b.htm", "b.htm") + kPageClosing);
             DoubleClick("a.htm");
         },
         kNoLink},
        {"an article whose name only begins a longer name's entry, written by hand",
         [this] {
             WriteBytes(dir / "index.htm",
                        PageHead() + "<li><a href=\"a.htm.bak\">Old</a></li>\n<li><a href=\"a.html\">Web</a></li>\n" +
                            kPageClosing);
             DoubleClick("a.htm");
         },
         kNoLink},
        {"a link without a link text",
         [this] {
             WriteBytes(dir / "index.htm", PageHead() + "<li><a href=\"a.htm\">Alpha\n" + PageEntry("b.htm") +
                                               kPageClosing);
             DoubleClick("a.htm");
         },
         "В оглавлении «" + page + "» у ссылки на «a.htm» нет текста, который можно исправить: ни «</a>» до "
                                   "следующей ссылки, ни «<» в той же строке. Допишите «</a>» после названия в "
                                   "самой странице."},
        {"no page",
         [this] {
             fs::remove(dir / "index.htm");
             DoubleClick("a.htm");
         },
         "Оглавления «" + page + "» ещё нет: сначала создайте его (Автоматически)."},
        {"a page that is a symbolic link",
         [this] {
             WriteBytes(dir / "real.txt", PageHead() + PageEntry("a.htm") + kPageClosing);
             fs::remove(dir / "index.htm");
             fs::create_symlink("real.txt", dir / "index.htm");
             DoubleClick("a.htm");
         },
         "Не удалось записать «" + page + "»: это символическая ссылка на «real.txt», а программа не пишет по "
                                          "ссылке и не заменяет её. Ничего не записано."},
    };
    WriteArticles();
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());
    Press(ID_MODE_AUTO);
    DoubleClick("b.htm");
    Correct(kTitleUtf8, Ending::EnterKey);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.before();
        messages.clear();
        const bool bPage = fs::exists(dir / "index.htm");
        const FileState stamp = bPage ? FileState::Of(dir / "index.htm") : FileState();
        const std::string bytes = bPage ? ReadBytes(dir / "index.htm") : std::string();
        const CString strTitle = Left()->m_dlgTitle.m_strTitle;

        EXPECT_FALSE(CorrectWithoutDialog());

        EXPECT_EQ(MessageTexts(), std::vector<std::string>{row.message});
        EXPECT_EQ(fs::exists(dir / "index.htm"), bPage);
        if (bPage) {
            EXPECT_EQ(FileState::Of(dir / "index.htm"), stamp) << "the page was written";
            EXPECT_EQ(ReadBytes(dir / "index.htm"), bytes);
        }
        EXPECT_EQ(Left()->m_dlgTitle.m_strTitle, strTitle);
        EXPECT_EQ(PathNow(), (dir / "index.htm").string());
    }
}

TEST_F(ContentsCommandsTest, TheAutomaticCommandLetsDoubleClicksThroughAtOnce)
{
    WriteArticles();
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());

    // While the flag is set the list ignores double-clicks; the command clears it.
    Frame()->m_bAutoRunning = true;
    DoubleClick("a.htm");
    EXPECT_FALSE(Left()->m_bFileSelected);
    EXPECT_EQ(Caption(), QString("Untitled - Korvalent"));

    Press(ID_MODE_AUTO);
    EXPECT_FALSE(Frame()->m_bAutoRunning);
    DoubleClick("a.htm");
    EXPECT_TRUE(Left()->m_bFileSelected);
    EXPECT_EQ(Caption(), QString("a.htm - Korvalent"));
    EXPECT_TRUE(Text()->toPlainText().contains("Alpha article"));
    EXPECT_EQ(PathNow(), (dir / "a.htm").string());
}

TEST_F(ContentsCommandsTest, TheAutomaticCommandInAFolderWithoutArticlesWritesNothing)
{
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());
    ASSERT_EQ(List()->count(), 0);
    Frame()->m_bAutoRunning = true;
    Press(ID_MODE_AUTO);
    EXPECT_FALSE(Frame()->m_bAutoRunning);
    EXPECT_TRUE(ListFolder(dir.path()).empty());
    EXPECT_EQ(PathNow(), dir.path().string() + "/*.htm");
    EXPECT_TRUE(messages.empty());
}

TEST_F(ContentsCommandsTest, TheCorrectionClearsTheAutoFlagBeforeItStarts)
{
    WriteArticles();
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());
    Press(ID_MODE_AUTO);
    DoubleClick("b.htm");

    Frame()->m_bAutoRunning = true;
    const TitleDialogRun run = Correct(std::nullopt, Ending::EscKey);
    EXPECT_FALSE(run.bAutoRunningWhileShown);
    EXPECT_FALSE(Frame()->m_bAutoRunning);
    DoubleClick("a.htm");
    EXPECT_EQ(Caption(), QString("a.htm - Korvalent"));
}

// The enabling rules seen where the user sees them: the frame's answer, the items of the
// popups as they open, the toolbar buttons when the program is idle. The commands that need
// neither a folder nor an article are enabled throughout.
TEST_F(ContentsCommandsTest, TheCommandsAreEnabledByFolderAndArticle)
{
    fs::create_directory(dir / "issue");
    fs::create_directory(dir / "empty");
    WriteBytes(dir / "issue" / "a.htm", "<p>Alpha article</p>\n");
    ASSERT_TRUE(Start());

    const MenuItem autoItem = FindMenuItem(ID_MODE_AUTO);
    const MenuItem correctItem = FindMenuItem(ID_MODE_CORRECT);
    const MenuItem htmlItem = FindMenuItem(ID_VIEW_AS_HTML);
    ASSERT_NE(autoItem.pPopup, nullptr);
    ASSERT_EQ(autoItem.pPopup, correctItem.pPopup);
    ASSERT_NE(htmlItem.pAction, nullptr);
    ASSERT_EQ(htmlItem.pPopup, nullptr) << "Как HTML stands in the menu bar itself";
    const MenuItem helpItem = FindMenuItem(ID_HELP_INDEX);
    const MenuItem aboutItem = FindMenuItem(ID_APP_ABOUT);
    ASSERT_NE(helpItem.pPopup, nullptr);
    ASSERT_EQ(helpItem.pPopup, aboutItem.pPopup);

    struct Step {
        const char* name;
        std::function<void()> act;
        bool bAuto;
        bool bCorrect;  // ID_MODE_CORRECT and ID_VIEW_AS_HTML
    };
    const Step steps[] = {
        {"after start-up", [] {}, false, false},
        {"after a folder was chosen", [&] { ChooseDir(dir / "issue"); }, true, false},
        {"after a double-click", [&] { DoubleClick("a.htm"); }, true, true},
        {"after the chooser was cancelled", [&] { ChooseFolder(std::nullopt); }, false, true},
        {"after a folder without articles was chosen", [&] { ChooseDir(dir / "empty"); }, true, false},
        {"after the chooser was cancelled again", [&] { ChooseFolder(std::nullopt); }, false, false},
        {"after the folder was chosen again", [&] { ChooseDir(dir / "issue"); }, true, false},
        {"after the automatic command", [&] { Press(ID_MODE_AUTO); }, true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(Frame()->IsCommandEnabled(ID_MODE_AUTO), step.bAuto);
        EXPECT_EQ(Frame()->IsCommandEnabled(ID_MODE_CORRECT), step.bCorrect);
        EXPECT_EQ(Frame()->IsCommandEnabled(ID_VIEW_AS_HTML), step.bCorrect);
        for (UINT nID : {ID_FILE_OPEN, ID_HELP_INDEX, ID_APP_ABOUT})
            EXPECT_TRUE(Frame()->IsCommandEnabled(nID)) << nID;

        emit autoItem.pPopup->aboutToShow();
        EXPECT_EQ(autoItem.pAction->isEnabled(), step.bAuto);
        EXPECT_EQ(correctItem.pAction->isEnabled(), step.bCorrect);
        EXPECT_TRUE(htmlItem.pAction->isEnabled()) << "an item of the bar itself is never greyed";
        emit helpItem.pPopup->aboutToShow();
        EXPECT_TRUE(helpItem.pAction->isEnabled());
        EXPECT_TRUE(aboutItem.pAction->isEnabled());

        app->OnIdle(0);
        EXPECT_EQ(Button(ID_MODE_AUTO)->isEnabled(), step.bAuto);
        EXPECT_EQ(Button(ID_MODE_CORRECT)->isEnabled(), step.bCorrect);
        EXPECT_EQ(Button(ID_VIEW_AS_HTML)->isEnabled(), step.bCorrect);
        EXPECT_TRUE(Button(ID_FILE_OPEN)->isEnabled());
        EXPECT_TRUE(Button(ID_APP_ABOUT)->isEnabled());

        // A disabled command does not run from the bar's item either.
        const std::size_t nOpened = opened.size();
        htmlItem.pAction->trigger();
        EXPECT_EQ(opened.size(), nOpened + (step.bCorrect ? 1 : 0));
    }
    EXPECT_TRUE(messages.empty());
}

// View as HTML hands the working path to the shell: the contents page after either contents
// command, the article after a double-click; also from a folder whose name is Cyrillic.
TEST_F(ContentsCommandsTest, ViewAsHtmlOpensThePageOrTheArticle)
{
    ASSERT_TRUE(Start());
    for (const char* folderName : {"issue", "Выпуск №12"}) {
        SCOPED_TRACE(folderName);
        const fs::path folder = dir / folderName;
        fs::create_directory(folder);
        WriteArticles(folder);
        ChooseDir(folder);
        ASSERT_EQ(List()->count(), 2);

        struct Step {
            const char* name;
            std::function<void()> act;
            const char* opened;
        };
        const Step steps[] = {
            {"a double-click", [&] { DoubleClick("a.htm"); }, "a.htm"},
            {"the automatic command after it", [&] { Press(ID_MODE_AUTO); }, "index.htm"},
            {"another double-click", [&] { DoubleClick("b.htm"); }, "b.htm"},
            {"a correction", [&] { Correct(kTitleUtf8, Ending::EnterKey); }, "index.htm"},
            {"a double-click after the correction", [&] { DoubleClick("b.htm"); }, "b.htm"},
            {"a cancelled correction", [&] { Correct(std::nullopt, Ending::CancelButton); }, "index.htm"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.act();
            opened.clear();
            Press(ID_VIEW_AS_HTML);
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened.front(), QString::fromStdString((folder / step.opened).string()));
            EXPECT_TRUE(opened.front().endsWith(QString("/") + step.opened));
        }
        EXPECT_EQ(ReadBytes(folder / "index.htm"),
                  PageHead() + PageEntry("a.htm", "a.htm") + PageEntry("b.htm", W1251("Новости спорта")) + kPageClosing);
    }
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace contents_test
