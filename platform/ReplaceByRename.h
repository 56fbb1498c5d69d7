// SPDX-License-Identifier: MIT
#pragma once
// The page replaced by a new file: written whole to a new hidden file in the same folder
// (CreateUnique), every write and the close checked, synced, given what the old page carries
// (FileAttributes.h), then renamed over the page, which is so replaced whole or not at all.
// The new files of this page that a killed process of this host left beside it are removed
// first.

#include <functional>
#include <memory>

#include "framework/CArchive.h"
#include "framework/CString.h"
#include "framework/Messages.h"
#include "platform/WriteSupport.h"

namespace platform {

class ReplaceByRename {
public:
    explicit ReplaceByRename(const PageTarget& target);
    ReplaceByRename(const ReplaceByRename&) = delete;
    ReplaceByRename& operator=(const ReplaceByRename&) = delete;
    ~ReplaceByRename();

    enum class Outcome {
        Written,  // the page holds the new contents
        Failed,   // rFailure says why; the old page is whole and no new file is left
        // The folder refused the new file (nothing was written) or the rename (the new file
        // holds the new contents whole: RenderedPath()); rFailure holds the refusal. The new
        // file is removed with this object.
        Refused,
    };
    // write() may raise CFileException; other exceptions are passed on after the new file is
    // removed.
    Outcome Write(const std::function<void(CArchive&)>& write, AfxMessage& rFailure);

    // The new file that holds the new contents whole, after a refused rename; else empty.
    [[nodiscard]] const CString& RenderedPath() const { return m_strRendered; }

private:
    const PageTarget& m_target;
    CString m_strRendered;
    std::unique_ptr<RemoveGuard> m_pGuard;
};

}  // namespace platform
