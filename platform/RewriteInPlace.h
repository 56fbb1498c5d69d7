#pragma once
// The page rewritten in place, where no new file can take its place (WriteWay.h). The new
// contents are first written out in whole elsewhere. Then, with the signals that end the
// process held back, a copy of the old page is written and synced under
// $XDG_STATE_HOME/korvalent (else ~/.local/state/korvalent; mode 0600), the new length is
// reserved so that a full disk fails before an old byte changes, the new bytes are written
// over the old ones through the page's CFile, the page is cut to its new length and synced,
// and the copy is removed. A failure puts the old bytes back from the copy. A copy that is
// still there (the process was killed, the power failed) stops every later write of that
// page with a message that names the page and the copy; nothing is restored or removed
// without the user.

#include <functional>
#include <optional>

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

// The message that a rewrite in place of the page did not finish and left its copy, when
// the copy is there: AfxMsg::RecoveryCopyLeft.
[[nodiscard]] std::optional<AfxMessage> LeftRecoveryCopy(const PageTarget& target);

}  // namespace platform
