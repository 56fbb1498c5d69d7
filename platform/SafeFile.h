// SPDX-License-Identifier: MIT
#pragma once
// Writing a page afresh so that a failure never damages what it held.
//
// The new contents are stored through a CArchive with a buffer of kPageBuffer (64 KB). How
// they reach the page is decided once (WriteWay.h): a new hidden file in the same folder
// renamed over the page (ReplaceByRename.h), or, where the folder or the page does not allow
// that, the page rewritten in place with a recovery copy of its old bytes
// (RewriteInPlace.h). Every write and the close are checked and the data is synced either
// way; a new page gets the usual 0666 less the umask, a replaced one what the old page
// carried (FileAttributes.h).
//
// A symbolic link in the file's place is neither followed nor replaced: nothing is written,
// and the message names the link and its target. A folder, a FIFO or a device is refused. A
// page that its user may not write stays as it is. The page's lock is held for the write
// (PageLock.h), and a page that an unfinished rewrite in place left torn is put right first.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/CArchive.h"
#include "framework/Messages.h"

namespace platform {

// Writes strPath whole with what write() stores into the archive. write() may raise
// CFileException (the archive's writes do on a full disk or a size limit). Returns TRUE when
// the file holds the new contents. Otherwise returns FALSE, the old file is as it was (only
// an in-place rewrite whose failure could not be undone leaves it changed, and then its copy
// is kept and named: AfxMsg::PageTornCopyKept), no new file is left behind, and rFailure
// names the file and the reason (AfxMsg::CannotWrite, which reads "Cannot write
// \"DIR/index.htm\": No space left on device." in English, or one of the messages above).
// Exceptions other than CFileException that write() raises are passed on after the new file
// is removed.
//
// pScannedTemps: what the caller's scan of the page's folder found of the writers' new files
// (FileFindResult::madeTemps), when it has just made one; those a killed writer left are
// removed without the folder being read again. Without it the writer reads the folder.
BOOL WriteFileSafely(const CString& strPath, const std::function<void(CArchive&)>& write, AfxMessage& rFailure,
                     const std::vector<std::string>* pScannedTemps = nullptr);

// Why WriteFileSafely would refuse strPath before it writes anything: a symbolic link, a
// folder or a device, a page nobody may write; the message is the one the write would give.
// Nothing for a file it would go on to write (which may still fail, on a full disk say), and
// for one that does not exist. Lets a caller say so before the user has typed what would be
// written. (A copy left by a rewrite that did not finish refuses nothing: the write puts the
// page right.)
[[nodiscard]] std::optional<AfxMessage> WriteRefusal(const CString& strPath);

}  // namespace platform
