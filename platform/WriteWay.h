// SPDX-License-Identifier: MIT
#pragma once
// How a page is written, decided in one place. A new file in the same folder renamed over
// the page replaces it whole or not at all, and is the way wherever the folder allows it.
// Where it does not, or where the rename would cut the page off from what shares it, the
// page is rewritten in place, with a recovery copy (RewriteInPlace.h).

#include <string>
#include <sys/types.h>

namespace platform {

enum class WriteWay {
    ReplaceByRename,  // a new file, written whole and renamed over the page (ReplaceByRename.h)
    RewriteInPlace,   // the page's own bytes rewritten, its old bytes kept aside meanwhile
};

struct PageState {
    bool bExists = false;
    nlink_t nLinks = 1;  // its names; another one would keep the old page after a rename
    uid_t owner = 0;
    // A new file of this process can be given the page's owner and group (FileAttributes.h);
    // otherwise a new page would take them from those who share the page with this user.
    bool bOwnerAndGroupCarried = true;
};

struct FolderState {
    bool bAppendOnlyOrImmutable = false;  // chattr +a (new files, no renames) or +i (nothing)
    bool bWritable = true;                // its bits let this process add and remove names
    bool bSticky = false;                 // only the owners of a name (and root) may replace it
    uid_t owner = 0;
    // The folder refused the new file or the rename although its bits allowed them (a file
    // system of its own rules): learned by trying.
    bool bRefusesReplacement = false;
};

// The way for a page in a folder, for a process of the effective user euid. A new page has
// no other way than a new file, and a folder that refuses one then fails the write. An
// existing page is rewritten in place where the folder takes no new file or no rename (not
// writable, append-only or immutable, sticky with the page and the folder another user's,
// refusing by its own rules), where the page has other hard links, or where a new file could
// not have the page's owner and group (another user's page, a group the user is not in);
// otherwise it is replaced by rename.
[[nodiscard]] WriteWay ChooseWriteWay(const PageState& page, const FolderState& folder, uid_t euid);

// The folder's state as this process finds it; bRefusesReplacement stays false.
[[nodiscard]] FolderState ReadFolderState(const std::string& strFolderNative);

}  // namespace platform
