// SPDX-License-Identifier: MIT
#pragma once
// The markup filter written plainly, the steps of MarkupFilter.h one after the other on the
// line itself, as a yardstick for the document's linear filter: both must give the same store
// for any input.

#include <vector>

#include "framework/CString.h"

// Filters the raw lines in place and returns the store: the lines left non-empty, with the
// four entities decoded.
std::vector<CString> ReferenceStripMarkup(std::vector<CString> raw);
