// SPDX-License-Identifier: MIT
// The folder chooser and the list of articles: what is listed, in which order, the working
// path, and what a double-click (and only a double-click) opens.

#include <QScrollBar>
#include <cstdio>
#include <sys/stat.h>

#include "tests/window/AppTestSupport.h"

namespace {

class FolderListTest : public AppTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come before Start(). A fatal failure here makes GoogleTest skip
        // the test body, so no test runs against a window that did not start.
        AppTest::SetUp();
        ASSERT_TRUE(Start());
    }
};

TEST_F(FolderListTest, ListsTheFolderInTheStableOrder)
{
    TempDir folder;
    for (const char* name : {"b.htm", "A.HTM", "index.htm", "_x.htm", "Zeta.htm", "10.htm", "2.htm", "notes.txt"})
        folder.Write(name, Article(name));
    // A folder whose name ends in .htm is listed like an article, since the scan goes by name;
    // opening it is what fails.
    folder.MakeFolder("sub.htm");

    ChooseFolder(folder.path().string());

    ASSERT_EQ(chooserTitles.size(), 1u);
    EXPECT_EQ(chooserTitles[0], Q("Выберите главную папку с журналами"));
    // Names compare character by character without regard to case: "10.htm" precedes "2.htm"
    // because '1' is below '2', "A.HTM" stands before "b.htm", and "Zeta.htm" follows "sub.htm".
    // The underscore sorts after the letters, so "_x.htm" is last, and "notes.txt" is left out.
    const QStringList expected = {"10.htm", "2.htm", "A.HTM", "b.htm", "index.htm", "sub.htm", "Zeta.htm", "_x.htm"};
    EXPECT_EQ(ListTexts(), expected);
    std::vector<std::string> table;
    for (const QString& name : expected)
        table.push_back(name.toStdString());
    // The table is compared with the same sequence as the widget, so a difference in order between
    // the two fails here even when both hold the same names.
    EXPECT_EQ(TableNames(), table);
    EXPECT_EQ(WorkingPath(), folder.path().string() + "/*.htm");
    EXPECT_TRUE(Frame()->m_bFolderChosen);
    EXPECT_FALSE(Left()->m_bFileSelected);
    EXPECT_TRUE(messages.empty());
}

// The chooser opens where the user works: the current folder at first, then the folder chosen
// last, whatever the working path names now (an article, the page) and after a cancel too.
TEST_F(FolderListTest, TheChooserOpensAtTheFolderChosenLastElseTheCurrentOne)
{
    TempDir first;
    first.Write("a.htm", Article("Alpha text"));
    TempDir second;
    // Read before the first choice, because it is the start expected for a chooser that has no
    // earlier folder to go by.
    const QString current = QDir::currentPath();
    ChooseFolder(first.path().string());
    DoubleClickRow(0);
    ChooseFolder(std::nullopt);
    Frame()->ExecuteCommand(ID_MODE_AUTO);
    ChooseFolder(second.path().string());
    ChooseFolder(std::nullopt);
    const QString firstPath = QString::fromStdString(first.path().string());
    // Each entry is where one chooser opened, so a choice shows up one call later. Call 1 starts
    // at the current folder and picks first; call 2 starts at first although a.htm is open, and is
    // cancelled; call 3 still starts at first after the automatic command, and picks second; call
    // 4 starts at second.
    EXPECT_EQ(chooserStarts,
              std::vector<QString>({current, firstPath, firstPath, QString::fromStdString(second.path().string())}));
}

TEST_F(FolderListTest, CancellingKeepsTheListAndItsArticlesOpen)
{
    TempDir folder;
    ChooseArticles(folder, {{"a.htm", "Alpha text"}, {"b.htm", "Beta text"}});
    // Checked first so that the false value after the cancel is known to be a change made by the
    // cancel.
    ASSERT_TRUE(Frame()->m_bFolderChosen);

    ChooseFolder(std::nullopt);

    EXPECT_EQ(chooserTitles.size(), 2u);
    // A cancel clears only the flag, which disables the automatic command. The list, its table and
    // the working path stay as the last scan left them, and that is why the double-click below
    // still finds its article.
    EXPECT_FALSE(Frame()->m_bFolderChosen);
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_MODE_AUTO));
    EXPECT_EQ(ListTexts(), QStringList({"a.htm", "b.htm"}));
    EXPECT_EQ(WorkingPath(), folder.path().string() + "/*.htm");
    // The earlier folder's names still open their articles.
    DoubleClickRow(1);
    EXPECT_TRUE(Text()->toPlainText().contains("Beta text"));
    EXPECT_EQ(WorkingPath(), (folder / "b.htm").string());
    EXPECT_TRUE(messages.empty());
}

TEST_F(FolderListTest, ASecondFolderReplacesTheListAndClearsTheSelection)
{
    TempDir first;
    first.Write("a.htm", Article("Alpha text"));
    first.Write("b.htm", Article("Beta text"));
    TempDir second;
    second.Write("c.htm", Article("Gamma text"));
    // An article is opened first so that the second scan has a selection to clear.
    OpenFromList(first, "a.htm");
    ASSERT_TRUE(Left()->m_bFileSelected);

    ChooseFolder(second.path().string());

    EXPECT_EQ(ListTexts(), QStringList({"c.htm"}));
    EXPECT_EQ(TableNames(), std::vector<std::string>({"c.htm"}));
    EXPECT_EQ(WorkingPath(), second.path().string() + "/*.htm");
    // With the flag cleared, the correction and the HTML view are disabled too; otherwise they
    // would stay available with no article of the new folder open.
    EXPECT_FALSE(Left()->m_bFileSelected);
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_MODE_CORRECT));
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_VIEW_AS_HTML));
    EXPECT_TRUE(Frame()->m_bFolderChosen);
}

TEST_F(FolderListTest, FoldersWithoutArticles)
{
    TempDir withOther;
    withOther.Write("notes.txt", "not an article");
    withOther.Write("page.html", Article("not listed either"));
    TempDir empty;
    struct Row {
        const char* name;
        std::string folder;
        std::string path;  // the working path after the scan
    };
    const Row rows[] = {
        {"files of other kinds only", withOther.path().string(), withOther.path().string() + "/*.htm"},
        {"an empty folder", empty.path().string(), empty.path().string() + "/*.htm"},
        // The pattern is appended as it is: two separators in a row.
        {"the root", "/", "//*.htm"},
    };
    TempDir earlier;
    earlier.Write("a.htm", Article("Alpha text"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        // Every row starts from a list of one article, so a count of 0 afterwards proves that the
        // scan emptied the list, not that it had been empty all along.
        ChooseFolder(earlier.path().string());
        ASSERT_EQ(List()->count(), 1);

        ChooseFolder(row.folder);

        EXPECT_EQ(WorkingPath(), row.path);
        EXPECT_TRUE(Frame()->m_bFolderChosen);
        EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : MessageTexts()[0]);
        // What the root holds depends on the machine, so only the two temporary folders can be
        // held to a count of 0.
        if (row.folder != "/") {
            EXPECT_EQ(List()->count(), 0);
            EXPECT_EQ(Left()->m_nFiles, 0);
        } else {
            // Whatever the root holds: the list and the table agree.
            EXPECT_EQ(List()->count(), Left()->m_nFiles);
        }
    }
}

TEST_F(FolderListTest, AFolderThatCannotBeReadIsReportedAndListsNothing)
{
    TempDir folder;
    ChooseArticles(folder, {{"a.htm", "Alpha text"}});
    ASSERT_EQ(List()->count(), 1);

    // This path is never created inside the temporary folder, so reading it fails with the
    // system's "No such file or directory", which the message has to carry.
    const std::string gone = (folder / "gone").string();
    ChooseFolder(gone);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(MessageTexts()[0], "Не удалось прочитать папку «" + gone + "»: No such file or directory.");
    // An unreadable folder empties the list left by the earlier scan, unlike a cancel or a refused
    // path, which both keep it.
    EXPECT_EQ(List()->count(), 0);
    EXPECT_EQ(Left()->m_nFiles, 0);
}

// The message names the first five, each with "?" for what has no Windows-1251 form, in the
// order of their bytes, and counts the others.
TEST_F(FolderListTest, NamesWithoutAWindows1251FormAreNamedAndCountedInOneMessage)
{
    struct Row {
        const char* name;
        std::vector<const char*> unlisted;
        const char* message;
    };
    const Row rows[] = {
        {"one name", {"日本.htm"},
         "Не показан 1 файл: в его имени есть знаки, которых нет в кодировке Windows-1251: «??.htm»."},
        {"two names",
         {"日本.htm", "€uro✓.htm"},
         "Не показано файлов: 2. В их именах есть знаки, которых нет в кодировке Windows-1251: «€uro?.htm», "
         "«??.htm»."},
        {"seven names, one of them not UTF-8",
         {"a¥.htm", "b¥.htm", "c¥.htm", "d¥.htm", "e¥.htm", "f¥.htm", "\xff.htm"},
         "Не показано файлов: 7. В их именах есть знаки, которых нет в кодировке Windows-1251: «a?.htm», «b?.htm», "
         "«c?.htm», «d?.htm», «e?.htm» и ещё 2."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        TempDir folder;
        // Two names that do have a Windows-1251 form, one Latin and one Cyrillic, must still be
        // listed beside those left out.
        folder.Write("a.htm", Article("Alpha text"));
        folder.Write("Новости.htm", Article("News"));
        for (const char* name : row.unlisted)
            folder.Write(name, Article("unlisted"));

        ChooseFolder(folder.path().string());

        EXPECT_EQ(ListTexts(), QStringList({"a.htm", Q("Новости.htm")}));
        EXPECT_EQ(TableNames(), std::vector<std::string>({"a.htm", "Новости.htm"}));
        // Comparing the whole vector also proves that there is a single message, however many
        // names were left out.
        EXPECT_EQ(MessageTexts(), std::vector<std::string>({row.message}));
        EXPECT_TRUE(Frame()->m_bFolderChosen);
    }
}

TEST_F(FolderListTest, AFolderPathWithoutAWindows1251FormIsNotTaken)
{
    TempDir earlier;
    ChooseArticles(earlier, {{"a.htm", "Alpha text"}});
    TempDir parent;
    parent.MakeFolder("日本");
    parent.Write("日本/b.htm", Article("Beta text"));

    ChooseFolder((parent / "日本").string());

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(MessageTexts()[0].find("нельзя выбрать"), std::string::npos) << MessageTexts()[0];
    // The flag was set by the earlier choice, so the refusal has cleared it, as a cancel does. The
    // old list and working path remain, so neither points into the refused folder.
    EXPECT_FALSE(Frame()->m_bFolderChosen);
    EXPECT_EQ(ListTexts(), QStringList({"a.htm"}));
    EXPECT_EQ(WorkingPath(), earlier.path().string() + "/*.htm");
}

TEST_F(FolderListTest, ADoubleClickOpensTheArticle)
{
    TempDir folder;
    folder.Write("a.htm", Article("Alpha one", "Alpha two"));
    folder.Write("Новости.htm", Article("Новости дня"));
    ChooseFolder(folder.path().string());

    DoubleClickRow(RowOf("a.htm"));
    EXPECT_EQ(Caption(), QString("a.htm - Korvalent"));
    EXPECT_EQ(Text()->toPlainText().trimmed(), QString("Alpha one\nAlpha two"));
    EXPECT_TRUE(Left()->m_bFileSelected);
    EXPECT_EQ(WorkingPath(), (folder / "a.htm").string());
    // The document's own path and the frame's working path have to name the same file after a
    // load.
    EXPECT_EQ(U(Doc()->GetPathName()), (folder / "a.htm").string());

    // A second article replaces the whole text.
    DoubleClickRow(RowOf("Новости.htm"));
    EXPECT_EQ(Caption(), Q("Новости.htm - Korvalent"));
    EXPECT_EQ(Text()->toPlainText().trimmed(), Q("Новости дня"));
    EXPECT_EQ(WorkingPath(), (folder / "Новости.htm").string());
    EXPECT_TRUE(messages.empty());
    // The hand-off file must be gone once the articles have been shown.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(HandOffFile())));
}

// A name wider than the left pane: the list scrolls sideways to it, and its tooltip holds it
// whole; a list of short names has nothing to scroll.
TEST_F(FolderListTest, ANameWiderThanThePaneCanBeReadWhole)
{
    const std::string longName = "Интервью с мастером гончарного дела из Листвянска, часть вторая.htm";
    struct Row {
        const char* name;
        std::vector<std::string> names;
        bool bScrolls;
    };
    const Row rows[] = {
        {"short names", {"a.htm", "b.htm"}, false},
        {"a long name", {"a.htm", longName}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir folder;
        for (const std::string& name : row.names)
            folder.Write(name, Article("text"));
        ChooseFolder(folder.path().string());
        // The list view may put off its layout until events are handled; without this the scroll
        // bar's range and the item rectangles could still be those of the previous row.
        QApplication::processEvents();

        QListWidget* pList = List();
        ASSERT_EQ(pList->count(), static_cast<int>(row.names.size()));
        EXPECT_EQ(pList->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        EXPECT_EQ(pList->horizontalScrollBar()->maximum() > 0, row.bScrolls)
            << "pane " << pList->viewport()->width() << " px wide";
        for (int i = 0; i < pList->count(); ++i)
            EXPECT_EQ(pList->item(i)->toolTip(), pList->item(i)->text());
        if (row.bScrolls) {
            // The long name is item 1, since "a.htm" sorts before the Cyrillic name. Its measured
            // width must exceed the pane, or the row would prove nothing, and the item must be at
            // least that wide, or scrolling could not reveal the end of the name.
            const int widest = pList->fontMetrics().horizontalAdvance(Q(longName.c_str()));
            EXPECT_GT(widest, pList->viewport()->width()) << "the name fits the pane: nothing shown";
            EXPECT_GE(pList->visualItemRect(pList->item(1)).width(), widest) << "the name is cut off";
        }
    }
}

TEST_F(FolderListTest, ANameWrittenDecomposedIsListedComposedAndOpens)
{
    TempDir folder;
    ChooseArticles(folder, {{"Мои\u0306 ёлки.htm", "Новогодний номер"}});  // й as и and a breve
    ASSERT_EQ(List()->count(), 1);
    // The breve U+0306 has no Windows-1251 form of its own, but и joined with it gives й, which
    // has one. That is how this name can be listed at all.
    EXPECT_EQ(List()->item(0)->text(), Q("Мой ёлки.htm"));

    DoubleClickRow(0);
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : MessageTexts()[0]);
    EXPECT_EQ(Caption(), Q("Мой ёлки.htm - Korvalent"));
    EXPECT_EQ(Text()->toPlainText().trimmed(), Q("Новогодний номер"));
    Frame()->ExecuteCommand(ID_VIEW_AS_HTML);
    ASSERT_EQ(opened.size(), 1u);
    // The path handed over for viewing must name the file as it is stored. On a file system that
    // compares names byte by byte, a path built from the listed, composed name would not exist.
    EXPECT_TRUE(QFile::exists(opened[0])) << opened[0].toStdString();
}

TEST_F(FolderListTest, TheOpenArticleIsNotLoadedAgain)
{
    TempDir folder;
    folder.Write("a.htm", Article("Alpha text"));
    OpenFromList(folder, "a.htm");
    ASSERT_TRUE(Text()->toPlainText().contains("Alpha text"));
    // This text stands in no file, so it works as a marker: a second load of a.htm would overwrite
    // it.
    Text()->SetText("changed by hand");
    // A new scan clears the flag; the double-click sets it again without a load.
    ChooseFolder(folder.path().string());
    ASSERT_FALSE(Left()->m_bFileSelected);

    DoubleClickRow(RowOf("a.htm"));

    EXPECT_EQ(Text()->toPlainText(), QString("changed by hand"));
    EXPECT_TRUE(Left()->m_bFileSelected);
    EXPECT_EQ(Caption(), QString("a.htm - Korvalent"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(FolderListTest, AnEmptyArticleShowsAnEmptyPane)
{
    TempDir folder;
    folder.Write("a.htm", Article("Alpha text"));
    folder.Write("empty.htm", "");
    // The pane gets some text first, so that an empty pane afterwards shows that the old text was
    // removed.
    OpenFromList(folder, "a.htm");
    ASSERT_TRUE(Text()->toPlainText().contains("Alpha text"));

    DoubleClickRow(RowOf("empty.htm"));

    EXPECT_EQ(Text()->toPlainText(), QString()) << "the previous article's text under the new caption";
    EXPECT_EQ(Doc()->m_nLines, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(HandOffFile()))) << "the pane took the hand-off file";
    EXPECT_EQ(Caption(), QString("empty.htm - Korvalent"));
    EXPECT_TRUE(Left()->m_bFileSelected);
    EXPECT_EQ(WorkingPath(), (folder / "empty.htm").string());
    EXPECT_TRUE(messages.empty());
}

TEST_F(FolderListTest, AnArticleThatCannotBeOpenedIsReported)
{
    TempDir folder;
    folder.Write("a.htm", Article("Alpha text"));
    folder.Write("deleted.htm", Article("Deleted text"));
    folder.MakeFolder("sub.htm");
    // Opening a FIFO for reading normally waits until a writer appears, so a plain blocking open
    // of this name would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((folder / "pipe.htm").c_str(), 0600), 0);
    OpenFromList(folder, "a.htm");
    ChooseFolder(folder.path().string());
    // Removed only after the scan, so that the name is still in the list to be double-clicked
    // while its file is gone.
    ASSERT_TRUE(QFile::remove(QString::fromStdString((folder / "deleted.htm").string())));
    // Opened again after the scan (not loaded again): the commands act on it.
    DoubleClickRow(RowOf("a.htm"));
    ASSERT_TRUE(Left()->m_bFileSelected);
    struct Row {
        const char* name;
        std::string article;
    };
    const Row rows[] = {
        {"deleted after the scan", "deleted.htm"},
        {"a folder named like an article", "sub.htm"},
        {"a FIFO without a writer: nothing blocks", "pipe.htm"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        DoubleClickRow(RowOf(row.article));

        ASSERT_EQ(messages.size(), 1u);
        // A result of 0 from rfind with position 0 means that the message begins with this
        // sentence; the path is looked for separately, anywhere in the text.
        EXPECT_EQ(MessageTexts()[0].rfind("Failed to open document.", 0), 0u) << MessageTexts()[0];
        EXPECT_NE(MessageTexts()[0].find((folder / row.article).string()), std::string::npos) << MessageTexts()[0];
        EXPECT_EQ(U(messages[0].caption), "Korvalent");
        // What was shown stays, and the commands still act on it, not on the clicked name.
        EXPECT_TRUE(Left()->m_bFileSelected);
        EXPECT_EQ(WorkingPath(), (folder / "a.htm").string());
        EXPECT_TRUE(Text()->toPlainText().contains("Alpha text"));
        EXPECT_EQ(Caption(), QString("a.htm - Korvalent"));
    }
}

TEST_F(FolderListTest, MoreThanAHundredArticlesAreAllListed)
{
    TempDir folder;
    for (int i = 0; i < 150; ++i) {
        char name[16];
        // Padding to three digits makes the character order agree with the numbers, so "a149.htm"
        // is last; without it "a99.htm" would come after it. The longest name takes 8 characters
        // and the terminator, well within the 16 bytes.
        std::snprintf(name, sizeof name, "a%03d.htm", i);
        folder.Write(name, Article(name));
    }
    ChooseFolder(folder.path().string());
    ASSERT_EQ(List()->count(), 150);
    EXPECT_EQ(Left()->m_nFiles, 150);
    EXPECT_EQ(ListTexts().last(), QString("a149.htm"));
    EXPECT_EQ(TableNames().back(), "a149.htm");

    // The last row has to be in view before the mouse can reach it.
    List()->scrollToBottom();
    DoubleClickRow(149);
    EXPECT_EQ(Caption(), QString("a149.htm - Korvalent"));
    EXPECT_TRUE(Text()->toPlainText().contains("a149.htm"));
}

TEST_F(FolderListTest, AFolderWithCyrillicLettersInItsPath)
{
    TempDir parent;
    // The sign "№" has a Windows-1251 form, as the Cyrillic letters do, so this path is accepted
    // where one with "日本" is refused.
    parent.MakeFolder("Выпуск №12");
    parent.Write("Выпуск №12/Письма.htm", Article("Письмо читателя"));
    const std::string folder = (parent / "Выпуск №12").string();

    ChooseFolder(folder);
    EXPECT_EQ(WorkingPath(), folder + "/*.htm");
    ASSERT_EQ(ListTexts(), QStringList({Q("Письма.htm")}));

    DoubleClickRow(0);
    EXPECT_EQ(Caption(), Q("Письма.htm - Korvalent"));
    EXPECT_TRUE(Text()->toPlainText().contains(Q("Письмо читателя")));
    EXPECT_EQ(WorkingPath(), folder + "/Письма.htm");
    EXPECT_TRUE(messages.empty());
}

TEST_F(FolderListTest, AClickOrAnArrowKeyOnlySelects)
{
    TempDir folder;
    ChooseArticles(folder, {{"a.htm", "Alpha text"}, {"b.htm", "Beta text"}});

    QListWidget* pList = List();
    // Mouse events go to the viewport, because item views handle clicks there and visualItemRect
    // gives its positions in viewport coordinates.
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, pList->visualItemRect(pList->item(0)).center());
    QApplication::processEvents();
    EXPECT_EQ(Left()->m_wndList.GetCurSel(), 0);
    Press(pList, Qt::Key_Down);
    EXPECT_EQ(Left()->m_wndList.GetCurSel(), 1);
    Press(pList, Qt::Key_Space);
    // A double-click below the names clears the selection and opens nothing either.
    const QPoint below(20, pList->viewport()->height() - 5);
    // The point lies 5 pixels above the bottom of the pane. If the last name reached that far
    // down, the clicks would land on an article and the check would no longer be about empty
    // space.
    ASSERT_LT(pList->visualItemRect(pList->item(1)).bottom(), below.y());
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseDClick(pList->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseRelease(pList->viewport(), Qt::LeftButton, {}, below);
    QApplication::processEvents();

    // The caption, the pane, the flag and the path are all as the scan left them, so neither the
    // selecting click, the keys nor the double-click on empty space loaded anything.
    EXPECT_EQ(Caption(), QString("Untitled - Korvalent"));
    EXPECT_TRUE(Text()->toPlainText().isEmpty());
    EXPECT_FALSE(Left()->m_bFileSelected);
    EXPECT_EQ(WorkingPath(), folder.path().string() + "/*.htm");
}

}  // namespace
