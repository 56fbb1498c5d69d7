// SPDX-License-Identifier: MIT
#pragma once

// Built-in pixel art: every image is an array of row strings, one character
// per pixel. A character is a hex digit indexing the standard 16-colour
// palette:
//   0 black      000000   8 dark grey  808080
//   1 dark red   800000   9 red        FF0000
//   2 dark green 008000   A green      00FF00
//   3 olive      808000   B yellow     FFFF00
//   4 navy       000080   C blue       0000FF
//   5 purple     800080   D magenta    FF00FF
//   6 teal       008080   E cyan       00FFFF
//   7 light grey C0C0C0   F white      FFFFFF
// In the icons '.' marks a transparent pixel. The toolbar strip has no '.';
// its light grey '7' background is drawn in the button-face colour.

namespace res {

// 18 rows of 80 pixels: five 16x18 button images side by side -
// open an issue, generate the contents page, correct an article title,
// monitor with a globe, help.
extern const char* const kToolbarBitmap[18];

// Application icon: an open magazine with a red heading.
extern const char* const kAppIcon32[32];  // 32 rows of 32
extern const char* const kAppIcon16[16];  // 16 rows of 16

// Document icon: a sheet with a folded corner.
extern const char* const kDocIcon32[32];  // 32 rows of 32
extern const char* const kDocIcon16[16];  // 16 rows of 16

}  // namespace res
