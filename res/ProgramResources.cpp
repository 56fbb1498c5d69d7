// SPDX-License-Identifier: MIT
#include "res/ProgramResources.h"

#include <string_view>

#include "res/Artwork.h"
#include "framework/CodePage.h"
#include "res/ResourceIds.h"

namespace res {

namespace {

// The tables hold views of their texts, so each converted literal needs static storage:
// Text<"..."_w1251> views one such copy. ASCII texts are the same bytes in both code pages
// and stay plain literals.
template <auto kBytes>
inline constexpr auto kStoredText = kBytes;
template <auto kBytes>
inline constexpr std::string_view Text = kStoredText<kBytes>.view();

// The first field is the status-bar prompt, the text after "\n" the toolbar tooltip. The
// framework's own English texts (the status-bar indicators, "Ready", "Untitled" and its error
// messages) come from its table (framework/ResourceTables.cpp); only the application title
// differs from its text there.
constexpr StringResource kStrings[] = {
    {IDR_MAINFRAME, "Korvalent\n\nKorval\n\n\nKorvalent.Document\nKorval Document"},
    {ID_MODE_AUTO, Text<"Создать файл оглавления автоматически\nАвтоматически"_w1251>},
    {ID_MODE_CORRECT, Text<"Откорректировать существующее название статьи\nКоррекция"_w1251>},
    {ID_VIEW_AS_HTML, Text<"Просмотр файла как HTML\nHTML"_w1251>},
    {AFX_IDS_APP_TITLE, "Korvalent"},
    {ID_FILE_OPEN, Text<"Выбрать папку с номером журнала\nВыбрать папку"_w1251>},
    {ID_APP_ABOUT, Text<"Просмотр сведений о программе\nО программе"_w1251>},
    // ID_HELP_INDEX has no string: highlighting "Инструкция" leaves the prompt empty.
};

constexpr MenuItemResource kModeItems[] = {
    {MenuItemResource::item, Text<"Автоматически"_w1251>, ID_MODE_AUTO, {}},
    {MenuItemResource::item, Text<"Корректировать"_w1251>, ID_MODE_CORRECT, {}},
};

constexpr MenuItemResource kHelpItems[] = {
    {MenuItemResource::item, Text<"Инструкция"_w1251>, ID_HELP_INDEX, {}},
    {MenuItemResource::item, Text<"О программе"_w1251>, ID_APP_ABOUT, {}},
};

// "Как HTML" is a command of the bar itself, with no dropdown.
constexpr MenuItemResource kMenuBar[] = {
    {MenuItemResource::popup, Text<"Режим работы"_w1251>, 0, kModeItems},
    {MenuItemResource::item, Text<"Как HTML"_w1251>, ID_VIEW_AS_HTML, {}},
    {MenuItemResource::popup, Text<"&Помощь"_w1251>, 0, kHelpItems},
};

constexpr MenuResource kMenus[] = {
    {IDR_MAINFRAME, kMenuBar},
};

constexpr AcceleratorEntry kAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
    {FVIRTKEY | FCONTROL, 'P', ID_FILE_PRINT},
    {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
    {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
    {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
    {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
    {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
    {FVIRTKEY, VK_F6, ID_NEXT_PANE},
    {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
};

constexpr AcceleratorResource kAcceleratorTables[] = {
    {IDR_MAINFRAME, kAccelerators},
};

// Five images in the bitmap, one per button; separators take none.
constexpr UINT kToolbarButtons[] = {
    ID_FILE_OPEN, ID_SEPARATOR, ID_MODE_AUTO, ID_MODE_CORRECT, ID_SEPARATOR, ID_VIEW_AS_HTML, ID_SEPARATOR, ID_APP_ABOUT,
};

constexpr ToolBarResource kToolBars[] = {
    {IDR_MAINFRAME, 16, 18, kToolbarButtons, {80, 18, kToolbarBitmap}},
};

constexpr int kNoId = IDC_STATIC;  // labels and pictures that no code addresses

constexpr DialogControlResource kAboutControls[] = {
    {DialogControlResource::icon, kNoId, {}, WS_CHILD | WS_VISIBLE | SS_ICON, 0, 11, 17, 20, 20, IDR_MAINFRAME},
    {DialogControlResource::label, kNoId, Text<"Korvalent версия 1.0"_w1251>,
     WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOPREFIX, 0, 40, 10, 119, 8},
    {DialogControlResource::button, IDOK, "OK", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
     178, 7, 50, 14},
};

// Multi-line without ES_WANTRETURN: Enter presses "Ввести", Ctrl+Enter breaks the line.
constexpr DialogControlResource kTitleControls[] = {
    {DialogControlResource::edit, IDC_TITLE, {},
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_AUTOHSCROLL,
     WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, 7, 18, 172, 12},
    {DialogControlResource::button, IDOK, Text<"Ввести"_w1251>, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
     0, 36, 37, 50, 14},
    {DialogControlResource::button, IDCANCEL, Text<"Отменить"_w1251>, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 99, 37, 50,
     14},
    {DialogControlResource::label, kNoId, Text<"Введите новое название статьи:"_w1251>,
     WS_CHILD | WS_VISIBLE | WS_GROUP, 0, 7, 7, 116, 10},
};

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

constexpr DialogResource kDialogs[] = {
    {IDD_ABOUTBOX, Text<"О программе"_w1251>, kDialogStyle, 0, 0, 235, 55, "MS Sans Serif", 8, kAboutControls},
    {IDD_TITLE, Text<"Название статьи"_w1251>, kDialogStyle, 0, 0, 186, 58, "MS Sans Serif", 11, kTitleControls},
};

constexpr BitmapResource kAppIconImages[] = {{32, 32, kAppIcon32}, {16, 16, kAppIcon16}};
constexpr BitmapResource kDocIconImages[] = {{32, 32, kDocIcon32}, {16, 16, kDocIcon16}};

constexpr IconResource kIcons[] = {
    {IDR_MAINFRAME, kAppIconImages},
    {IDI_DOCUMENT, kDocIconImages},
};

constexpr ResourceSet kResources = {kStrings, kMenus, kAcceleratorTables, kToolBars, kDialogs, kIcons};

}  // namespace

const ResourceSet& ProgramResources()
{
    return kResources;
}

}  // namespace res
