// SPDX-License-Identifier: MIT
// The program's resource tables, read back through the framework's lookups. Expected texts
// are UTF-8 here and the tables' Windows-1251 bytes are decoded at run time, so a literal
// that was not converted (or was converted wrongly) fails its row.

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "framework/CodePage.h"
#include "framework/ResourceTables.h"
#include "res/ProgramResources.h"
#include "res/ResourceIds.h"

namespace {

// Installs the program's tables around each test and compares what the framework's lookups return
// with rows of literal values, so a change to a table needs the matching row changed here. Text
// takes one path: a lookup gives bytes, this helper decodes them, and the result is compared with
// a UTF-8 literal. Menu, toolbar and dialog controls are compared for length and order too, so an
// extra entry fails just as a missing one does. A check that guards a later dereference or index
// is an ASSERT, which ends the test; plain values use EXPECT, so one run can report several
// differences.
std::string Utf8(std::string_view bytes)
{
    return codepage::ToUtf8(bytes);
}

// The installed tables are state shared by the whole process, so each test sets them up and takes
// them away again instead of relying on what ran before it.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResources(&res::ProgramResources()); }
    void TearDown() override { AfxSetResources(nullptr); }
};

TEST_F(ResourcesTest, MenuHasTwoPopupsAndOneCommandInTheBar)
{
    // Serves both the expected and the actual side, so the menu tree is flattened into one list in
    // reading order, each popup followed by its items.
    struct Row {
        int level;  // 0 the bar, 1 inside a popup
        MenuItemResource::Kind kind;
        const char* text;
        // Popups have no command and carry 0.
        UINT nID;
    };
    // Only "&Помощь" carries a mnemonic.
    const Row kExpected[] = {
        {0, MenuItemResource::popup, "Режим работы", 0},
        {1, MenuItemResource::item, "Автоматически", ID_MODE_AUTO},
        {1, MenuItemResource::item, "Корректировать", ID_MODE_CORRECT},
        {0, MenuItemResource::item, "Как HTML", ID_VIEW_AS_HTML},
        {0, MenuItemResource::popup, "&Помощь", 0},
        {1, MenuItemResource::item, "Инструкция", ID_HELP_INDEX},
        {1, MenuItemResource::item, "О программе", ID_APP_ABOUT},
    };

    const MenuResource* pMenu = AfxFindMenu(IDR_MAINFRAME);
    ASSERT_NE(pMenu, nullptr);
    std::vector<Row> actual;
    std::vector<std::string> texts;  // keeps the decoded texts alive for the rows
    // The rows keep c_str() pointers into these strings, and a reallocation would move short
    // strings and leave the pointers dangling. The room for 16 covers the 7 expected texts; it
    // must stay above the menu's size if the menu grows.
    texts.reserve(16);
    for (const MenuItemResource& top : pMenu->bar) {
        texts.push_back(Utf8(top.text));
        actual.push_back({0, top.kind, texts.back().c_str(), top.nID});
        // A command in the bar opens nothing, so it must have no items and there is nothing to
        // descend into.
        if (top.kind != MenuItemResource::popup) {
            EXPECT_TRUE(top.items.empty()) << texts.back();
            continue;
        }
        // Only one level is walked. A popup nested here would be recorded with its kind and fail
        // the comparison, but its own items would not be listed.
        for (const MenuItemResource& item : top.items) {
            texts.push_back(Utf8(item.text));
            actual.push_back({1, item.kind, texts.back().c_str(), item.nID});
        }
    }

    // Equal lengths are required first, because the loop uses one index for both lists.
    ASSERT_EQ(actual.size(), std::size(kExpected));
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(kExpected[i].text);
        EXPECT_EQ(actual[i].level, kExpected[i].level);
        EXPECT_EQ(actual[i].kind, kExpected[i].kind);
        EXPECT_STREQ(actual[i].text, kExpected[i].text);
        EXPECT_EQ(actual[i].nID, kExpected[i].nID);
    }
}

TEST_F(ResourcesTest, MenuTextsAreWindows1251Bytes)
{
    const MenuResource* pMenu = AfxFindMenu(IDR_MAINFRAME);
    ASSERT_NE(pMenu, nullptr);
    // Second item of the first popup, a position that the menu test above pins down.
    const std::string_view text = pMenu->bar[0].items[1].text;  // "Корректировать"
    // Fourteen letters at one byte each; the same word in UTF-8 would take 28 bytes and fail the
    // size check.
    const unsigned char kBytes[] = {0xCA, 0xEE, 0xF0, 0xF0, 0xE5, 0xEA, 0xF2,
                                    0xE8, 0xF0, 0xEE, 0xE2, 0xE0, 0xF2, 0xFC};
    ASSERT_EQ(text.size(), std::size(kBytes));
    // The cast matters where char is signed: 0xCA would be read as -54 and never equal 202.
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(text[i]), kBytes[i]) << "byte " << i;
}

TEST_F(ResourcesTest, ToolBarHasEightSlotsAndOneImagePerButton)
{
    const ToolBarResource* pBar = AfxFindToolBar(IDR_MAINFRAME);
    ASSERT_NE(pBar, nullptr);
    const std::vector<UINT> expected = {ID_FILE_OPEN,    ID_SEPARATOR, ID_MODE_AUTO, ID_MODE_CORRECT,
                                        ID_SEPARATOR,    ID_VIEW_AS_HTML, ID_SEPARATOR, ID_APP_ABOUT};
    // Copied into a vector so that the order is compared as well, and a failure prints both lists.
    EXPECT_EQ(std::vector<UINT>(pBar->buttons.begin(), pBar->buttons.end()), expected);
    EXPECT_EQ(pBar->buttonWidth, 16);
    EXPECT_EQ(pBar->buttonHeight, 18);

    // The bitmap holds the five button images side by side; separators have none.
    EXPECT_EQ(pBar->bitmap.width, 80);
    EXPECT_EQ(pBar->bitmap.height, 18);
    const auto buttons = std::count_if(pBar->buttons.begin(), pBar->buttons.end(),
                                       [](UINT id) { return id != ID_SEPARATOR; });
    // Ties the button list to the bitmap: 5 buttons that are not separators, times 16, give 80. A
    // button added without its image breaks this.
    EXPECT_EQ(buttons * pBar->buttonWidth, pBar->bitmap.width);
    // A row is a string with one character a pixel. The first and the last row, 17 of 18, are
    // measured.
    EXPECT_EQ(std::strlen(pBar->bitmap.rows[0]), 80u);
    EXPECT_EQ(std::strlen(pBar->bitmap.rows[17]), 80u);
}

// Every command of the menu and the toolbar, with the prompt and tooltip that its string
// gives: the text before the first "\n", and the text after it up to a further "\n".
TEST_F(ResourcesTest, EveryCommandHasItsPromptAndTooltip)
{
    struct Row {
        UINT cmd;
        const char* name;
        bool hasString;
        // Both texts are empty for a command without a string, because loading a missing string is
        // expected to give empty text.
        const char* prompt;
        const char* tooltip;
    };
    const Row kExpected[] = {
        {ID_FILE_OPEN, "ID_FILE_OPEN", true, "Выбрать папку с номером журнала", "Выбрать папку"},
        {ID_MODE_AUTO, "ID_MODE_AUTO", true, "Создать файл оглавления автоматически", "Автоматически"},
        {ID_MODE_CORRECT, "ID_MODE_CORRECT", true, "Откорректировать существующее название статьи", "Коррекция"},
        {ID_VIEW_AS_HTML, "ID_VIEW_AS_HTML", true, "Просмотр файла как HTML", "HTML"},
        {ID_APP_ABOUT, "ID_APP_ABOUT", true, "Просмотр сведений о программе", "О программе"},
        {ID_HELP_INDEX, "ID_HELP_INDEX", false, "", ""},
    };

    // A set, since a command such as ID_MODE_AUTO stands in both the menu and the toolbar but
    // needs one row only.
    std::set<UINT> commands;
    for (const MenuItemResource& top : AfxFindMenu(IDR_MAINFRAME)->bar) {
        // Popups are left out, as their 0 is no command.
        if (top.kind == MenuItemResource::item)
            commands.insert(top.nID);
        // Does nothing for a command in the bar, whose item list is empty.
        for (const MenuItemResource& item : top.items)
            commands.insert(item.nID);
    }
    for (UINT id : AfxFindToolBar(IDR_MAINFRAME)->buttons) {
        if (id != ID_SEPARATOR)
            commands.insert(id);
    }

    std::set<UINT> covered;
    for (const Row& row : kExpected) {
        SCOPED_TRACE(row.name);
        covered.insert(row.cmd);
        EXPECT_EQ(AfxHasString(row.cmd), row.hasString);
        const std::string text = Utf8(AfxLoadString(row.cmd).view());
        const std::size_t lf = text.find('\n');
        // Without a line feed lf is npos, and substr then takes the whole text as the prompt.
        const std::string prompt = text.substr(0, lf);
        // For "A\nB\nC" lf is 1 and the next line feed is at 3, so the length is 3 - 1 - 1 = 1 and
        // the tooltip is "B". With no second line feed the length comes out huge and substr cuts
        // it at the end of the text.
        const std::string tooltip = lf == std::string::npos ? "" : text.substr(lf + 1, text.find('\n', lf + 1) - lf - 1);
        EXPECT_EQ(prompt, row.prompt);
        EXPECT_EQ(tooltip, row.tooltip);
    }
    // Works in both directions: a new command without a row fails, and so does a row whose command
    // has left the menu and the toolbar.
    EXPECT_EQ(commands, covered) << "a command of the menu or the toolbar has no row here";
}

TEST_F(ResourcesTest, StringTableHoldsTheProgramsAndTheFrameworksTexts)
{
    struct Row {
        UINT nID;
        const char* text;
    };
    const Row kExpected[] = {
        {IDR_MAINFRAME, "Korvalent\n\nKorval\n\n\nKorvalent.Document\nKorval Document"},
        {AFX_IDS_APP_TITLE, "Korvalent"},
        {AFX_IDS_IDLEMESSAGE, "Ready"},
        {AFX_IDS_UNTITLED, "Untitled"},
        {ID_INDICATOR_EXT, "EXT"},
        {ID_INDICATOR_CAPS, "CAP"},
        {ID_INDICATOR_NUM, "NUM"},
        {ID_INDICATOR_SCRL, "SCRL"},
        {ID_INDICATOR_OVR, "OVR"},
        {ID_INDICATOR_REC, "REC"},
        {AFX_IDP_FAILED_TO_CREATE_DOC, "Failed to create empty document."},
        {AFX_IDP_FAILED_TO_OPEN_DOC, "Failed to open document."},
        {AFX_IDP_FAILED_TO_START_PRINT, "Could not start print job."},
    };
    for (const Row& row : kExpected) {
        SCOPED_TRACE(row.nID);
        EXPECT_EQ(Utf8(AfxLoadString(row.nID).view()), row.text);
    }

    // The framework's texts come from its own table: of its numbers the program's table holds
    // only the application title, whose text is the program's own.
    std::vector<std::pair<UINT, CString>> own;
    // The ids and texts are gathered before the tables are taken away, to be held against what the
    // framework alone answers.
    for (const StringResource& s : res::ProgramResources().strings)
        own.emplace_back(s.nID, CString(s.text));
    // From here on a lookup can find only the framework's own rows. TearDown sets null once more,
    // which changes nothing.
    AfxSetResources(nullptr);
    for (const auto& [nID, text] : own) {
        SCOPED_TRACE(nID);
        if (nID == AFX_IDS_APP_TITLE) {
            // The title is the one id that both tables may hold, and the differing text shows that
            // the program's row takes precedence when installed.
            EXPECT_NE(AfxLoadString(nID).view(), text.view());
        } else {
            EXPECT_FALSE(AfxHasString(nID)) << "a copy of the framework's row";
        }
    }
}

TEST_F(ResourcesTest, SystemMenuPromptsAreAbsent)
{
    // The window manager owns the system menu: its prompts never reach the status bar.
    for (UINT nID : {61184u, 61185u, 61186u, 61187u, 61188u, 61189u, 61190u, 61202u, 61203u}) {
        SCOPED_TRACE(nID);
        // The lookup covers the framework's table as well as the program's, so neither may hold
        // these ids.
        EXPECT_FALSE(AfxHasString(nID));
    }
}

TEST_F(ResourcesTest, DialogTemplates)
{
    // Holds what differs between the dialogs; style, position and font are the same for both and
    // stand as literals in the loop.
    struct Dialog {
        UINT nID;
        const char* caption;
        int cx, cy;
        int pointSize;
    };
    const Dialog kDialogs[] = {
        {IDD_ABOUTBOX, "О программе", 235, 55, 8},
        {IDD_TITLE, "Название статьи", 186, 58, 11},
    };
    for (const Dialog& d : kDialogs) {
        SCOPED_TRACE(d.caption);
        const DialogResource* p = AfxFindDialog(d.nID);
        // Also guards the loop over the controls further down, which looks the dialogs up again
        // without a null check.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Utf8(p->caption), d.caption);
        // Compared as a whole, so an additional style bit fails as well as a missing one.
        EXPECT_EQ(p->style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
        EXPECT_EQ(p->x, 0);
        EXPECT_EQ(p->y, 0);
        EXPECT_EQ(p->cx, d.cx);
        EXPECT_EQ(p->cy, d.cy);
        EXPECT_EQ(p->fontName, "MS Sans Serif");
        EXPECT_EQ(p->pointSize, d.pointSize);
    }

    // The controls of each dialog in tab order.
    using K = DialogControlResource::Kind;
    // The rows of one dialog must keep its tab order, since a row is matched by position and not
    // by nID, which is -1 for several controls.
    struct Control {
        UINT dialog;
        K kind;
        int nID;
        const char* text;
        DWORD style;
        DWORD exStyle;
        int x, y, cx, cy;
        // 0 for a control that is not an icon.
        UINT nIconID;
    };
    const Control kControls[] = {
        {IDD_ABOUTBOX, K::icon, -1, "", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 11, 17, 20, 20, IDR_MAINFRAME},
        {IDD_ABOUTBOX, K::label, -1, "Korvalent версия 1.0", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOPREFIX, 0, 40,
         10, 119, 8, 0},
        {IDD_ABOUTBOX, K::button, IDOK, "OK", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
         178, 7, 50, 14, 0},
        {IDD_TITLE, K::edit, 1000, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_AUTOHSCROLL,
         WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, 7, 18, 172, 12, 0},
        {IDD_TITLE, K::button, IDOK, "Ввести", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 36, 37, 50,
         14, 0},
        {IDD_TITLE, K::button, IDCANCEL, "Отменить", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 99, 37, 50, 14, 0},
        {IDD_TITLE, K::label, -1, "Введите новое название статьи:", WS_CHILD | WS_VISIBLE | WS_GROUP, 0, 7, 7, 116,
         10, 0},
    };
    // One position for each dialog, so that the rows can share a single table.
    std::size_t aboutIndex = 0;
    std::size_t titleIndex = 0;
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.text);
        const DialogResource* pDialog = AfxFindDialog(c.dialog);
        // A reference, so the increment below advances the right counter: the first three rows
        // take 0 to 2 of the about box, the next four 0 to 3 of the title dialog.
        std::size_t& index = c.dialog == IDD_ABOUTBOX ? aboutIndex : titleIndex;
        // Stops the test before a row beyond the dialog's last control is read.
        ASSERT_LT(index, pDialog->controls.size());
        const DialogControlResource& actual = pDialog->controls[index++];
        EXPECT_EQ(actual.kind, c.kind);
        EXPECT_EQ(actual.nID, c.nID);
        // An icon is identified by nIconID, and its text is left unchecked.
        if (c.kind != K::icon) {
            EXPECT_EQ(Utf8(actual.text), c.text);
        }
        EXPECT_EQ(actual.style, c.style);
        EXPECT_EQ(actual.exStyle, c.exStyle);
        EXPECT_EQ(actual.x, c.x);
        EXPECT_EQ(actual.y, c.y);
        EXPECT_EQ(actual.cx, c.cx);
        EXPECT_EQ(actual.cy, c.cy);
        EXPECT_EQ(actual.nIconID, c.nIconID);
    }
    // The loop only shows that each row has its control; these two lines show that no control is
    // left without a row.
    EXPECT_EQ(aboutIndex, AfxFindDialog(IDD_ABOUTBOX)->controls.size());
    EXPECT_EQ(titleIndex, AfxFindDialog(IDD_TITLE)->controls.size());
}

TEST_F(ResourcesTest, IconsComeInTwoSizes)
{
    for (UINT nID : {IDR_MAINFRAME, IDI_DOCUMENT}) {
        SCOPED_TRACE(nID);
        const IconResource* pIcon = AfxFindIcon(nID);
        ASSERT_NE(pIcon, nullptr);
        // The loop below expects exactly two sizes, so any other count ends the test here.
        ASSERT_EQ(pIcon->images.size(), 2u);
        // The large image comes first: 32 on the first pass, 16 on the second.
        int expected = 32;
        for (const BitmapResource& image : pIcon->images) {
            EXPECT_EQ(image.width, expected);
            EXPECT_EQ(image.height, expected);
            EXPECT_EQ(std::strlen(image.rows[0]), static_cast<std::size_t>(expected));
            // Index 31 or 15, the last row of a square image.
            EXPECT_EQ(std::strlen(image.rows[expected - 1]), static_cast<std::size_t>(expected));
            expected = 16;
        }
    }
    // Catches both ids being given the same picture, which the size checks would let through.
    EXPECT_NE(AfxFindIcon(IDR_MAINFRAME)->images[0].rows, AfxFindIcon(IDI_DOCUMENT)->images[0].rows);
}

}  // namespace
