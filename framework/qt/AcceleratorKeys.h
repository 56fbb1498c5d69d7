// SPDX-License-Identifier: MIT
#pragma once
// The accelerator translation: a key press becomes the command that an accelerator table
// gives its key, and the mapping from the tables' virtual keys and flags to Qt's keys and
// modifiers.

#include "framework/WinTypes.h"

class QKeyEvent;

namespace afx {

// The command of accelerator table nIDTable for the key, or 0. A key matches an entry when
// its Qt key and its Ctrl, Shift and Alt modifiers are the entry's (other modifiers, such as
// the keypad's, do not count; Shift+Tab counts as Tab with Shift). With another layout
// active (Cyrillic) a key with Ctrl or Alt reports another letter: it also matches by the
// Latin letter of the same physical key. F1 without modifiers is ID_HELP, whether or not
// the table has it.
[[nodiscard]] UINT TranslateAccelerator(UINT nIDTable, const QKeyEvent& key);

}  // namespace afx
