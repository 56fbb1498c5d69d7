#pragma once
// Writing a file afresh so that a failure never damages what it held.
//
// The new contents go into a new hidden file in the same folder (".NAME.HOST.PID.XXXXXX.tmp",
// made exclusively, a name that never matches "*.htm" and tells which process made it),
// through a storing CArchive with a 4096-byte buffer. Every write and the close are checked,
// the data is synced, the file gets the old file's permission bits, owner (where the system
// allows) and every extended attribute (ACLs among them), and then it is renamed over the old
// file, which is so replaced whole or not at all. A new file gets the usual 0666 less the
// umask. Such files that a killed process of this host left beside the page are removed
// first.
//
// A symbolic link in the file's place is neither followed nor replaced: nothing is written,
// and the message names the link and its target. A folder, a FIFO or a device is refused.
//
// Only where the folder takes no new file or no rename (no write permission, chattr +a or +i,
// a sticky folder and another's page), or the file has other hard links, the file is
// rewritten in place. The new contents are first written out in the program's private
// directory. Then, with the signals that end the process held back, a copy of the old file
// is written and synced under $XDG_STATE_HOME/korvalent (else ~/.local/state/korvalent; mode
// 0600), the new length is reserved so that a full disk fails before an old byte changes, the
// new bytes are written over the old ones, the file is cut to its new length and synced, and
// the copy is removed. A copy that is still there (the process was killed, the power failed)
// stops every later write of that file with a message that names the file and the copy;
// nothing is restored or removed without the user.

#include <functional>
#include <optional>

#include "framework/CArchive.h"
#include "framework/Messages.h"

// Writes strPath whole with what write() stores into the archive. write() may raise
// CFileException (the archive's writes do on a full disk or a size limit). Returns TRUE when
// the file holds the new contents. Otherwise returns FALSE, the old file is as it was (only
// an in-place rewrite whose failure could not be undone leaves it changed, and then its copy
// is kept and named: AfxMsg::PageTornCopyKept), no new file is left behind, and rFailure
// names the file and the reason (AfxMsg::CannotWrite, which reads "Cannot write
// \"DIR/index.htm\": No space left on device." in English, or one of the messages above).
// Exceptions other than CFileException that write() raises are passed on after the new file
// is removed.
BOOL AfxWriteFileSafely(const CString& strPath, const std::function<void(CArchive&)>& write, AfxMessage& rFailure);

// Why AfxWriteFileSafely would refuse strPath before it writes anything: a symbolic link, a
// folder or a device, a page nobody may write, a copy left by a rewrite that did not finish;
// the message is the one the write would give. Nothing for a file it would go on to write
// (which may still fail, on a full disk say), and for one that does not exist. Lets a caller
// say so before the user has typed what would be written.
[[nodiscard]] std::optional<AfxMessage> AfxWriteRefusal(const CString& strPath);
