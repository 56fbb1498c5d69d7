#pragma once
// Writing a file afresh so that a failure never damages what it held.
//
// The new contents go into a new hidden file in the same folder (".NAME.XXXXXX.tmp", made
// exclusively, a name that never matches "*.htm"), through a storing CArchive with a
// 4096-byte buffer. Every write and the close are checked, the data is synced, the file gets
// the old file's permission bits (and owner, where the system allows), and then it is
// renamed over the old file, which is so replaced whole or not at all. A new file gets the
// usual 0666 less the umask. A link is followed: the file it points to is replaced and the
// link stays.
//
// Only where no file can be made in the folder (no write permission, a read-only file
// system), the file is rewritten in place: the new contents are first written out in the
// program's private directory, then the new length is reserved in the old file so that a
// full disk fails before an old byte changes, then the bytes are written over the old ones
// and the file is cut to its new length.
//
// A folder, a FIFO or a device in the file's place is refused.

#include <functional>

#include "framework/CArchive.h"
#include "framework/Messages.h"

// Writes strPath whole with what write() stores into the archive. write() may raise
// CFileException (the archive's writes do on a full disk or a size limit). Returns TRUE when
// the file holds the new contents. Otherwise returns FALSE, the old file is as it was (only
// an in-place rewrite that fails after its reservation can leave it changed), no new file
// is left behind, and rFailure (AfxMsg::CannotWrite) names the file and the reason, which
// reads "Cannot write \"DIR/index.htm\": No space left on device." in English. Exceptions other than
// CFileException that write() raises are passed on after the new file is removed.
BOOL AfxWriteFileSafely(const CString& strPath, const std::function<void(CArchive&)>& write, AfxMessage& rFailure);
