// SPDX-License-Identifier: MIT
#include "framework/qt/AcceleratorKeys.h"

#include <QKeyEvent>

#include "framework/ResourceTables.h"
#include "framework/qt/XKeyboard.h"

namespace {

Qt::Key QtKeyOf(WORD vk)
{
    switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: break;
    }
    // Both key sets number the function keys consecutively, so the offset from F1 carries over:
    // VK_F1 + 4 becomes Key_F5.
    if (vk >= VK_F1 && vk < VK_F1 + 24)
        return static_cast<Qt::Key>(Qt::Key_F1 + (vk - VK_F1));
    // Letters and digits: Qt's key codes are their upper-case ASCII codes too.
    return static_cast<Qt::Key>(vk);
}

Qt::KeyboardModifiers QtModifiersOf(BYTE fVirt)
{
    Qt::KeyboardModifiers mods;
    if (fVirt & FCONTROL)
        mods |= Qt::ControlModifier;
    if (fVirt & FSHIFT)
        mods |= Qt::ShiftModifier;
    if (fVirt & FALT)
        mods |= Qt::AltModifier;
    return mods;
}

// The first matching entry in table order wins. Modifiers must be equal, not merely contained, so
// a Ctrl+S entry does not answer Ctrl+Shift+S. An unknown table and an unmatched key both give 0.
UINT FindCommand(UINT nIDTable, int nKey, Qt::KeyboardModifiers mods)
{
    if (const AcceleratorResource* pTable = AfxFindAccelerators(nIDTable)) {
        for (const AcceleratorEntry& entry : pTable->entries) {
            if (QtKeyOf(entry.key) == nKey && QtModifiersOf(entry.fVirt) == mods)
                return entry.cmd;
        }
    }
    return 0;
}

}  // namespace

UINT afx::TranslateAccelerator(UINT nIDTable, const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int nKey = key.key() == Qt::Key_Backtab ? Qt::Key_Tab : key.key();

    UINT nCmd = FindCommand(nIDTable, nKey, mods);
    // Tried only after the reported key found nothing, so the active layout's own letter has
    // precedence. Ctrl or Alt is required, so that plain typing in another layout is not taken for
    // a Latin shortcut. A zero scan code names no physical key.
    if (!nCmd && (mods & (Qt::ControlModifier | Qt::AltModifier)) && key.nativeScanCode() != 0) {
        if (const int latin = AfxLatinKeyOfScanCode(key.nativeScanCode()); latin && latin != nKey)
            nCmd = FindCommand(nIDTable, latin, mods);
    }
    // Comes last so that a table entry for plain F1 overrides the help command.
    if (!nCmd && nKey == Qt::Key_F1 && mods == Qt::NoModifier)
        nCmd = ID_HELP;
    return nCmd;
}
