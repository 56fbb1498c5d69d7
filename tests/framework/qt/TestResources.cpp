// SPDX-License-Identifier: MIT
#include "tests/framework/qt/TestResources.h"

#include <string>
#include <vector>

#include "framework/CodePage.h"

namespace {

// Builds the dialog and icon tables that the window tests look their resources up in. The dialog
// side is fixed at compile time: texts in Windows-1251 are used by control arrays, and kDialogs
// ties those arrays to dialog ids and fonts. The icon side is made at run time from Square, and
// TestResources joins the two in one static set. The tables refer to their data without owning it,
// so that data must live as long as the set.
constexpr auto kTitleCaption = "Название статьи"_w1251;
constexpr auto kPrompt = "Введите новое название статьи:"_w1251;
constexpr auto kEnter = "Ввести"_w1251;
constexpr auto kCancel = "Отменить"_w1251;
constexpr auto kAboutText = "Korvalent & Co версия 1.0"_w1251;

// Shared by three dialogs, so a change here alters all of them. The order is not that of the
// screen: the prompt comes last but sits above the edit, at y 7 against 18.
constexpr DialogControlResource kTitleControls[] = {
    {DialogControlResource::edit, kTitleEdit, {},
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_AUTOHSCROLL,
     WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, 7, 18, 172, 12},
    {DialogControlResource::button, IDOK, kEnter.view(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
     36, 37, 50, 14},
    {DialogControlResource::button, IDCANCEL, kCancel.view(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 99, 37, 50, 14},
    {DialogControlResource::label, IDC_STATIC, kPrompt.view(), WS_CHILD | WS_VISIBLE | WS_GROUP, 0, 7, 7, 116, 10},
};

// SS_NOPREFIX makes the ampersand in kAboutText show as a character; without it the ampersand
// would mark a mnemonic.
constexpr DialogControlResource kAboutControls[] = {
    {DialogControlResource::icon, IDC_STATIC, {}, WS_CHILD | WS_VISIBLE | SS_ICON, 0, 11, 17, 20, 20, kTestIcon},
    {DialogControlResource::label, IDC_STATIC, kAboutText.view(), WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOPREFIX, 0,
     40, 10, 119, 8},
    {DialogControlResource::button, IDOK, "OK", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
     178, 7, 50, 14},
};

// Unlike the edit in kTitleControls, this one lacks ES_MULTILINE.
constexpr DialogControlResource kLineControls[] = {
    {DialogControlResource::edit, kTitleEdit, {}, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0,
     7, 7, 172, 12},
    {DialogControlResource::button, IDOK, "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 36, 30, 50,
     14},
    {DialogControlResource::button, IDCANCEL, "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 99, 30, 50, 14},
};

constexpr auto kMnemonicText = "&Заголовок:"_w1251;

// The label must stay directly before the edit, since a label's mnemonic moves the focus to the
// control that follows it.
constexpr DialogControlResource kMnemonicControls[] = {
    {DialogControlResource::label, IDC_STATIC, kMnemonicText.view(), WS_CHILD | WS_VISIBLE, 0, 7, 7, 60, 8},
    {DialogControlResource::edit, kTitleEdit, {}, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 70, 7, 100, 12},
    {DialogControlResource::button, IDOK, "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 36, 30, 50,
     14},
};

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// The first three entries differ only in id and font size (11, 8 and 16), so differences between
// those dialogs come from the font.
constexpr DialogResource kDialogs[] = {
    {kTitleDialog, kTitleCaption.view(), kDialogStyle, 0, 0, 186, 58, "MS Sans Serif", 11, kTitleControls},
    {kSmallTitleDialog, kTitleCaption.view(), kDialogStyle, 0, 0, 186, 58, "MS Sans Serif", 8, kTitleControls},
    {kLargeTitleDialog, kTitleCaption.view(), kDialogStyle, 0, 0, 186, 58, "MS Sans Serif", 16, kTitleControls},
    {kAboutDialog, "About", kDialogStyle, 0, 0, 235, 55, "MS Sans Serif", 8, kAboutControls},
    {kLineDialog, "Line", kDialogStyle, 0, 0, 186, 50, "MS Sans Serif", 8, kLineControls},
    {kMnemonicDialog, "Mnemonic", kDialogStyle, 0, 0, 186, 50, "MS Sans Serif", 8, kMnemonicControls},
};

// A square of one colour with a different top-left pixel, as bitmap rows.
class Square {
public:
    // The size must be at least 1, as the first row is written to. The pointers lead into this
    // object's own strings, so a Square has to stay where it was built.
    Square(int size, char colour, char corner) : m_rows(static_cast<std::size_t>(size), std::string(size, colour))
    {
        m_rows[0][0] = corner;
        for (const std::string& row : m_rows)
            m_pointers.push_back(row.c_str());
    }
    [[nodiscard]] BitmapResource Bitmap() const
    {
        return {static_cast<int>(m_rows.size()), static_cast<int>(m_rows.size()), m_pointers.data()};
    }

private:
    std::vector<std::string> m_rows;
    std::vector<const char*> m_pointers;
};

}  // namespace

const ResourceSet& TestResources()
{
    // The icon: red with a white corner at 32 x 32, blue at 16 x 16.
    static const Square large(32, '9', 'F');
    static const Square small(16, 'C', 'C');
    static const BitmapResource images[] = {large.Bitmap(), small.Bitmap()};
    // Each static refers to the one before it, so the order of these declarations matters. They
    // are built once, on the first call.
    static const IconResource icons[] = {{kTestIcon, images}};
    static const ResourceSet resources = {{}, {}, {}, {}, kDialogs, icons};
    return resources;
}
