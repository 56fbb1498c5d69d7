// SPDX-License-Identifier: MIT
#pragma once
// What a new file that takes a page's place carries over from the old page: its owner (where
// the system allows), its permission bits and every extended attribute, its ACLs among them.
// A new page gets the usual 0666 less the umask.

#include <optional>
#include <string>
#include <sys/stat.h>

#include "framework/CFile.h"
#include "framework/Messages.h"

namespace platform {

// Whether a new file of this process can be given the owner and group of the old page: the
// superuser's can; any other process's only the process's own user, and a group the user is
// in.
[[nodiscard]] bool CanCarryOwnerAndGroup(const struct stat& old);

// Gives the open new file the old page's owner and group where the system allows (else the
// group alone), and its permission bits. A file system without permission bits (a FAT stick)
// refuses them; the contents still count.
void KeepOwnerAndMode(const CFile& file, const struct stat& old);

// Gives the open new file the mode of a file made afresh: 0666 less the umask.
void GiveNewFileMode(const CFile& file);

// Gives the new file every extended attribute of the old one (they come after the mode bits,
// which an ACL would otherwise override). Nothing when all were given, or the old file's
// file system keeps none; otherwise the message that stops the write: AfxMsg::
// AttributesUnreadable when they could not be listed or read, AfxMsg::AttributeNotKept
// naming the one that could not be given.
[[nodiscard]] std::optional<AfxMessage> CopyExtendedAttributes(const CString& strPath, const std::string& strOldNative,
                                                               int fdNew);

}  // namespace platform
