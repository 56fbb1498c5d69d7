// SPDX-License-Identifier: MIT
#include "platform/FileAttributes.h"

#include <algorithm>
#include <cerrno>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/WriteSupport.h"

namespace platform {

namespace {

// The process's file creation mask (read by setting it, then putting it back).
mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

struct AttributeError {
    std::string name;  // empty when the names could not be listed
    int nErrno = 0;
};

// Stops at the first failure, so fdNew may by then hold some of the attributes. The l-calls read a
// symbolic link itself, not its target.
std::optional<AttributeError> CopyAttributes(const std::string& strOldNative, int fdNew)
{
    std::vector<char> names;
    // The first call asks for the size, the second fetches the list. If the list grew in between,
    // the second fails with ERANGE and both are done again.
    for (;;) {
        const ssize_t n = ::llistxattr(strOldNative.c_str(), nullptr, 0);
        if (n < 0) {
            if (errno == ENOTSUP)
                return std::nullopt;
            return AttributeError{"", errno};
        }
        if (n == 0)
            return std::nullopt;
        names.resize(static_cast<std::size_t>(n));
        const ssize_t got = ::llistxattr(strOldNative.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE)
            return AttributeError{"", errno};
    }
    std::vector<char> value;
    // The list is a run of names each ended by a NUL: for "user.a" and "user.b" it is 14 bytes,
    // and at goes 0, 7, 14.
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (name.empty())
            continue;
        ssize_t n = 0;
        for (;;) {
            n = ::lgetxattr(strOldNative.c_str(), name.c_str(), nullptr, 0);
            if (n < 0)
                return AttributeError{name, errno};
            value.resize(static_cast<std::size_t>(n));
            n = ::lgetxattr(strOldNative.c_str(), name.c_str(), value.data(), value.size());
            if (n >= 0)
                break;
            if (errno != ERANGE)
                return AttributeError{name, errno};
        }
        // The length is n from the second read, not value.size(): a value that shrank between the
        // two calls leaves unused bytes at the end of the buffer.
        if (::fsetxattr(fdNew, name.c_str(), value.data(), static_cast<std::size_t>(n), 0) != 0)
            return AttributeError{name, errno};
    }
    return std::nullopt;
}

}  // namespace

bool CanCarryOwnerAndGroup(const struct stat& old)
{
    if (::geteuid() == 0)
        return true;
    if (old.st_uid != ::geteuid())
        return false;
    // Checked apart from the list below, since getgroups need not include the effective group.
    if (old.st_gid == ::getegid())
        return true;
    // A size of 0 only asks for the number of groups, which then sizes the buffer.
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (n > 0 && ::getgroups(n, groups.data()) < 0)
        return false;
    return std::find(groups.begin(), groups.end(), old.st_gid) != groups.end();
}

// The mode is set after the owner because a change of owner can clear the set-user-ID and
// set-group-ID bits. Neither step reports a failure to the caller.
void KeepOwnerAndMode(const CFile& file, const struct stat& old)
{
    const int fd = file.GetHandle();
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        // The owner where this user may give it, else the group alone; where neither can be
        // given the page keeps the writer's, as any new file would.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        }
    }
    (void)::fchmod(fd, old.st_mode & 07777);
}

// The umask is taken off by hand because fchmod does not apply it: with 022, 0666 becomes 0644.
void GiveNewFileMode(const CFile& file)
{
    (void)::fchmod(file.GetHandle(), 0666 & ~CurrentUmask());
}

// The attributes are read from strOldNative; strPath serves only to name the page in the message.
std::optional<AfxMessage> CopyExtendedAttributes(const CString& strPath, const std::string& strOldNative, int fdNew)
{
    const std::optional<AttributeError> error = CopyAttributes(strOldNative, fdNew);
    if (!error)
        return std::nullopt;
    // An empty name comes only from a failed listing, as CopyAttributes skips empty names before
    // it reads or sets a value.
    if (error->name.empty())
        return AfxMessage(AfxMsg::AttributesUnreadable, {strPath}, AfxReason::System(error->nErrno));
    return AfxMessage(AfxMsg::AttributeNotKept, {strPath, Shown(error->name)}, AfxReason::System(error->nErrno));
}

}  // namespace platform
