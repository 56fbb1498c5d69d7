// SPDX-License-Identifier: MIT
#pragma once
// What the X keyboard extension tells, where Qt runs on X11; nothing elsewhere.

// Which key locks are on: Caps (bit 0), Num (bit 1), Scroll (bit 2). 0 without X11.
[[nodiscard]] unsigned AfxGetKeyLockState();

// The Qt key of the Latin letter or digit that the key with this X key code gives in the
// keyboard's first layout, or 0. Accelerators are keys, not characters: Ctrl+C is the same
// key when a Cyrillic layout is active and Qt reports Ctrl+С.
[[nodiscard]] int AfxLatinKeyOfScanCode(unsigned nScanCode);
