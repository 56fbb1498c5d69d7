// SPDX-License-Identifier: MIT
// The list follows the chosen folder, through the real window: names that come, go or are
// renamed change the list where they stand, a burst of them gives one scan, the selection,
// the working path and the selection flag stay, the status bar says how many articles the
// folder holds, and a folder that goes empties the list and says so.

#include <QSignalSpy>

#include "tests/window/AppTestSupport.h"

namespace fs = std::filesystem;

namespace {

class FolderWatchTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(Start());
    }

    // Makes the change while the event loop stands still, as a copy into the folder runs
    // beside the window, then waits for the rescan that the window takes. The wait is a guard
    // against a rescan that never comes, not a measure: scans are counted, not timed.
    void ChangeAndWait(const std::function<void()>& change)
    {
        QSignalSpy rescanned(&Left()->m_folderWatch, &FolderWatch::Rescanned);
        change();
        ASSERT_TRUE(rescanned.wait(20000)) << "no rescan came";
        m_nRescans += static_cast<int>(rescanned.count());
    }

    [[nodiscard]] std::string StatusText() const { return U(Frame()->m_wndStatusBar.GetPaneText(0)); }
    [[nodiscard]] std::string Selected() const
    {
        const int row = Left()->m_wndList.GetCurSel();
        return row < 0 ? std::string() : ListTexts()[row].toStdString();
    }
    [[nodiscard]] QStringList Listed(std::initializer_list<const char*> names) const
    {
        QStringList list;
        for (const char* name : names)
            list << Q(name);
        return list;
    }

    int m_nRescans = 0;
};

TEST_F(FolderWatchTest, TheListFollowsNamesThatComeGoAndAreRenamed)
{
    TempDir folder;
    folder.Write("a.htm", Article("Alpha text"));
    folder.Write("c.htm", Article("Gamma text"));
    folder.Write("notes.txt", "not an article");
    OpenFromList(folder, "c.htm");
    ASSERT_EQ(ListTexts(), Listed({"a.htm", "c.htm"}));
    EXPECT_EQ(StatusText(), "Статей в папке: 2");
    const std::string path = (folder / "c.htm").string();
    ASSERT_EQ(WorkingPath(), path);
    ASSERT_TRUE(Left()->m_bFileSelected);

    struct Step {
        const char* name;
        std::function<void()> change;
        QStringList listed;
        std::string selected;
        std::string status;
    };
    const auto rename = [&folder](const char* from, const char* to) { fs::rename(folder / from, folder / to); };
    const std::vector<Step> steps = {
        {"an article added before the selected one", [&] { folder.Write("b.htm", Article("Beta")); },
         Listed({"a.htm", "b.htm", "c.htm"}), "c.htm", "Статей в папке: 3"},
        {"an article removed", [&] { fs::remove(folder / "a.htm"); }, Listed({"b.htm", "c.htm"}), "c.htm",
         "Статей в папке: 2"},
        {"an article renamed", [&] { rename("b.htm", "d.htm"); }, Listed({"c.htm", "d.htm"}), "c.htm",
         "Статей в папке: 2"},
        {"another file renamed into an article", [&] { rename("notes.txt", "notes.htm"); },
         Listed({"c.htm", "d.htm", "notes.htm"}), "c.htm", "Статей в папке: 3"},
        {"the contents page, which is no article", [&] { folder.Write("index.htm", "<ul></ul>\n"); },
         Listed({"c.htm", "d.htm", "index.htm", "notes.htm"}), "c.htm", "Статей в папке: 3"},
        {"a name in capitals, and one without a Windows-1251 form",
         [&] {
             folder.Write("E.HTM", Article("Epsilon"));
             folder.Write("日本.htm", Article("unlisted"));
         },
         Listed({"c.htm", "d.htm", "E.HTM", "index.htm", "notes.htm"}), "c.htm", "Статей в папке: 4"},
        {"the selected article removed", [&] { fs::remove(folder / "c.htm"); },
         Listed({"d.htm", "E.HTM", "index.htm", "notes.htm"}), "", "Статей в папке: 3"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        messages.clear();
        ChangeAndWait(step.change);
        EXPECT_EQ(ListTexts(), step.listed);
        std::vector<std::string> table;
        for (const QString& name : step.listed)
            table.push_back(name.toStdString());
        EXPECT_EQ(TableNames(), table);
        EXPECT_EQ(Selected(), step.selected);
        EXPECT_EQ(StatusText(), step.status);
        // What the commands act on stays: the article shown, and the flag.
        EXPECT_EQ(WorkingPath(), path);
        EXPECT_TRUE(Left()->m_bFileSelected);
        EXPECT_EQ(Caption(), QString("c.htm - Korvalent"));
        // The scan's own message, once, where a name without a form came.
        if (std::string_view(step.name).find("without") != std::string_view::npos) {
            ASSERT_EQ(messages.size(), 1U);
            EXPECT_EQ(MessageTexts()[0].rfind("Не показан 1 файл", 0), 0U) << MessageTexts()[0];
        } else {
            EXPECT_TRUE(messages.empty()) << MessageTexts()[0];
        }
    }
}

// The list changes by the names that changed: the rows of the others are the same items, and
// a change of a file that is no article changes nothing at all.
TEST_F(FolderWatchTest, OnlyTheNamesThatChangedAreTouched)
{
    TempDir folder;
    ChooseArticles(folder, {{"a.htm", "Alpha"}, {"c.htm", "Gamma"}});
    QListWidgetItem* pA = List()->item(0);
    QListWidgetItem* pC = List()->item(1);
    List()->scrollToItem(pC);

    ChangeAndWait([&] { folder.Write("b.htm", Article("Beta")); });
    ASSERT_EQ(ListTexts(), Listed({"a.htm", "b.htm", "c.htm"}));
    EXPECT_EQ(List()->item(0), pA);
    EXPECT_EQ(List()->item(2), pC);

    Frame()->SetMessageText(CString());
    const std::string idle = StatusText();
    ChangeAndWait([&] { folder.Write("notes.txt", "not an article"); });
    EXPECT_EQ(ListTexts(), Listed({"a.htm", "b.htm", "c.htm"}));
    EXPECT_EQ(List()->item(0), pA);
    EXPECT_EQ(StatusText(), idle) << "an unchanged list says nothing new";
    EXPECT_TRUE(messages.empty());
}

// A thousand articles copied in: the window sees them come in ten parts, yet one scan lists
// them all, made once the folder is quiet.
TEST_F(FolderWatchTest, ABurstOfAThousandFilesGivesOneScan)
{
    TempDir folder;
    ChooseArticles(folder, {{"a.htm", "Alpha"}});
    List()->setCurrentRow(0);
    ChangeAndWait([&] {
        for (int i = 0; i < 1000; ++i) {
            WriteBytes(folder / ("burst-" + std::to_string(1000 + i) + ".htm"), "<p>x</p>\n");
            if (i % 100 == 99)
                QApplication::processEvents();
        }
    });
    EXPECT_EQ(m_nRescans, 1);
    EXPECT_EQ(List()->count(), 1001);
    EXPECT_EQ(Left()->m_nFiles, 1001);
    EXPECT_EQ(U(Left()->m_strFiles[1000]), "burst-1999.htm");
    EXPECT_EQ(ListTexts()[1000], QString("burst-1999.htm"));
    EXPECT_EQ(Selected(), "a.htm");
    EXPECT_EQ(StatusText(), "Статей в папке: 1001");

    // And when they go at once, one scan again.
    ChangeAndWait([&] {
        for (int i = 0; i < 1000; ++i)
            fs::remove(folder / ("burst-" + std::to_string(1000 + i) + ".htm"));
    });
    EXPECT_EQ(m_nRescans, 2);
    EXPECT_EQ(ListTexts(), Listed({"a.htm"}));
    EXPECT_EQ(Selected(), "a.htm");
    EXPECT_TRUE(messages.empty());
}

// The folder chosen is gone, however it went: the list is emptied and the window says so.
TEST_F(FolderWatchTest, AFolderThatGoesEmptiesTheListAndSaysSo)
{
    struct GoneCase {
        const char* name;
        std::function<void(const fs::path&)> go;
    };
    const GoneCase cases[] = {
        {"removed", [](const fs::path& dir) { fs::remove_all(dir); }},
        {"renamed", [](const fs::path& dir) { fs::rename(dir, dir.string() + "-renamed"); }},
        {"renamed, and another folder made in its place",
         [](const fs::path& dir) {
             fs::rename(dir, dir.string() + "-old");
             fs::create_directory(dir);
             WriteBytes(dir / "a.htm", "<p>another</p>\n");
         }},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir parent;
        parent.MakeFolder("issue");
        const fs::path dir = parent / "issue";
        WriteBytes(dir / "a.htm", Article("Alpha"));
        WriteBytes(dir / "b.htm", Article("Beta"));
        ChooseFolder(dir.string());
        DoubleClickRow(RowOf("a.htm"));
        ASSERT_TRUE(Left()->m_bFileSelected);
        messages.clear();

        ChangeAndWait([&] { c.go(dir); });

        EXPECT_EQ(List()->count(), 0);
        EXPECT_EQ(Left()->m_nFiles, 0);
        EXPECT_TRUE(Left()->m_strFiles.empty());
        const std::string said = "Папка «" + dir.string() + "» удалена или переименована: список статей пуст. "
                                 "Выберите папку номера снова.";
        ASSERT_EQ(messages.size(), 1U);
        EXPECT_EQ(MessageTexts()[0], said);
        EXPECT_EQ(messages[0].nType & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
        EXPECT_EQ(StatusText(), said);
        EXPECT_EQ(WorkingPath(), (dir / "a.htm").string());
        EXPECT_TRUE(Left()->m_bFileSelected);
    }
}

// While a modal window is open the list stays as it is; the change shows once it is closed.
TEST_F(FolderWatchTest, AModalWindowHoldsTheListUntilItCloses)
{
    TempDir folder;
    ChooseArticles(folder, {{"a.htm", "Alpha"}});
    bool bHeld = false;
    {
        ModalAnswer about(ModalAnswer::dialog, [&](QWidget* pDialog) {
            QSignalSpy rescanned(&Left()->m_folderWatch, &FolderWatch::Rescanned);
            folder.Write("b.htm", Article("Beta"));
            bHeld = rescanned.wait(20000) && ListTexts() == Listed({"a.htm"});
            static_cast<QDialog*>(pDialog)->reject();
        }, 30000);
        EXPECT_TRUE(Frame()->ExecuteCommand(ID_APP_ABOUT));
        EXPECT_TRUE(about.answered());
    }
    EXPECT_TRUE(bHeld) << "the list changed under the dialog";
    if (ListTexts() != Listed({"a.htm", "b.htm"})) {
        QSignalSpy rescanned(&Left()->m_folderWatch, &FolderWatch::Rescanned);
        ASSERT_TRUE(rescanned.wait(20000));
    }
    EXPECT_EQ(ListTexts(), Listed({"a.htm", "b.htm"}));
}

}  // namespace
