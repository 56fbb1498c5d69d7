// SPDX-License-Identifier: MIT
#pragma once
// The page rewritten in place, where no new file can take its place (WriteWay.h). The new
// contents are first written out in whole elsewhere. Then, with the signals that end the
// process held back, a recovery copy of the old page is made (RecoveryCopy.h), readers are
// kept out of the page (they read the copy meanwhile), the new length is reserved so that a
// full disk fails before an old byte changes, the new bytes are written over the old ones
// through the page's CFile, the page is cut to its new length and synced, and the copy is
// removed. A failure puts the old bytes back from the copy; where even that fails, or the
// process is killed, the copy stays, and the next write of the page puts it right.

#include <functional>

#include "framework/CArchive.h"
#include "framework/CString.h"
#include "framework/Messages.h"
#include "platform/WriteSupport.h"

namespace platform {

// The new contents are written to a new file in the program's private directory, then over
// the page.
BOOL RenderAndRewriteInPlace(const PageTarget& target, const std::function<void(CArchive&)>& write,
                             AfxMessage& rFailure);
// strSource holds the new contents whole.
BOOL RewriteInPlace(const PageTarget& target, const CString& strSource, AfxMessage& rFailure);

}  // namespace platform
