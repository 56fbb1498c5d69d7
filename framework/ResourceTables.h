// SPDX-License-Identifier: MIT
#pragma once
// The program's resources as data: the string table, menus, accelerator tables, toolbars,
// dialog templates and icons. The program registers its tables once at start-up; the
// framework looks them up by number. Texts are Windows-1251 bytes. Nothing here draws: the
// window layer turns these tables into widgets.

#include <span>
#include <string_view>

#include "framework/CString.h"
#include "framework/WinDefs.h"

struct StringResource {
    UINT nID;
    std::string_view text;
};

// A menu: items of the bar, each a popup with items of its own, a command item, or (within
// a popup) a separator. An "&" before a letter marks its mnemonic.
struct MenuItemResource {
    enum Kind { item, popup, separator };
    Kind kind;
    std::string_view text;
    UINT nID;                                   // command number of an item
    std::span<const MenuItemResource> items;    // the items of a popup
};

struct MenuResource {
    UINT nID;
    std::span<const MenuItemResource> bar;
};

// Accelerator flags and the virtual keys the program's tables use.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_ESCAPE = 0x1B;
inline constexpr WORD VK_INSERT = 0x2D;
inline constexpr WORD VK_DELETE = 0x2E;
inline constexpr WORD VK_F1 = 0x70;
inline constexpr WORD VK_F6 = 0x75;
// Letters and digits are their upper-case ASCII codes: 'C', 'O', ...

struct AcceleratorEntry {
    BYTE fVirt;  // FVIRTKEY with any of FSHIFT, FCONTROL, FALT
    WORD key;    // a virtual key
    UINT cmd;
};

struct AcceleratorResource {
    UINT nID;
    std::span<const AcceleratorEntry> entries;
};

// Pixel art: rows of hex digits, one a pixel, each an index into the standard 16-colour
// palette (0 black, 7 light grey, 8 dark grey, F white, ...); '.' is a transparent pixel.
struct BitmapResource {
    int width;
    int height;
    const char* const* rows;
};

// A toolbar: its slots in order, ID_SEPARATOR for a separator, and one bitmap holding the
// buttons' images side by side. Light grey (7) in the images is drawn in the button-face
// colour of the window system.
struct ToolBarResource {
    UINT nID;
    int buttonWidth;
    int buttonHeight;
    std::span<const UINT> buttons;  // the slots, separators included
    BitmapResource bitmap;
};

struct IconResource {
    UINT nID;
    std::span<const BitmapResource> images;  // the same picture in several sizes
};

struct DialogControlResource {
    enum Kind { edit, button, label, icon };
    Kind kind;
    int nID;
    std::string_view text;  // for an icon: unused
    DWORD style;
    DWORD exStyle;
    int x, y, cx, cy;       // dialog units
    UINT nIconID = 0;
};

struct DialogResource {
    UINT nID;
    std::string_view caption;
    DWORD style;
    int x, y, cx, cy;       // dialog units
    std::string_view fontName;
    int pointSize;
    std::span<const DialogControlResource> controls;
};

struct ResourceSet {
    std::span<const StringResource> strings;
    std::span<const MenuResource> menus;
    std::span<const AcceleratorResource> accelerators;
    std::span<const ToolBarResource> toolbars;
    std::span<const DialogResource> dialogs;
    std::span<const IconResource> icons;
};

// Registers the program's resources; they must outlive every lookup.
void AfxSetResources(const ResourceSet* pResources);
[[nodiscard]] const ResourceSet* AfxGetResources();

// A string of the table, or the framework's own English text for its standard numbers, or
// the empty string.
[[nodiscard]] CString AfxLoadString(UINT nID);
// Whether the table (or the framework) has a string of that number.
[[nodiscard]] bool AfxHasString(UINT nID);
// Field nField (from 0) of string nID split at "\n": a command's prompt is field 0 and its
// tooltip field 1; a document string's window title is field 0 and its document name
// field 1. A string without "\n" is its own field 0; a field past the last is empty.
[[nodiscard]] CString AfxLoadStringField(UINT nID, int nField);

[[nodiscard]] const MenuResource* AfxFindMenu(UINT nID);
[[nodiscard]] const AcceleratorResource* AfxFindAccelerators(UINT nID);
[[nodiscard]] const ToolBarResource* AfxFindToolBar(UINT nID);
[[nodiscard]] const DialogResource* AfxFindDialog(UINT nID);
[[nodiscard]] const IconResource* AfxFindIcon(UINT nID);
