// SPDX-License-Identifier: MIT
#pragma once
// The recovery copy of a page that is rewritten in place: the old page's bytes, kept in the
// folder of copies ($XDG_STATE_HOME/korvalent, else ~/.local/state/korvalent) until the new
// page is whole and synced.
//
// The folder is used only when it is this user's and no one else may write in it: another
// user who could would be able to remove a copy, or plant one. A copy is written under a
// hidden name of its own (".page-XXXXXX.tmp") and synced; only then does it get its final
// name, which records what identifies the page and both of its versions:
//     page-DEV-INO-GEN-BSEC-BNSEC-OLDLEN-OLDHASH-NEWLEN-NEWHASH.htm
// the page's device and inode, its generation and birth time where the file system keeps them
// (0 where not; they change when an inode is used again, so a copy never passes for one of
// an unrelated page), and the length and the 64-bit FNV-1a hash of the old and of the new
// contents in hexadecimal. A page that is either version is whole; any other is torn, and its
// old bytes are in the copy. While its maker runs, the copy is locked (flock), so that no
// other process takes it for one left by a crash.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/CFile.h"
#include "framework/Messages.h"

namespace platform {

struct PageIdentity {
    unsigned long long nDev = 0;
    unsigned long long nIno = 0;
    unsigned long long nGeneration = 0;
    long long nBirthSec = 0;
    long long nBirthNsec = 0;
    bool operator==(const PageIdentity&) const = default;
};
// The identity of the open file; nothing when it cannot be examined.
[[nodiscard]] std::optional<PageIdentity> IdentityOf(int fd);

struct PageVersion {
    unsigned long long nLength = 0;
    std::uint64_t nHash = 0;
    bool operator==(const PageVersion&) const = default;
};
// The version of the whole file, read from its start (the position is left at its end).
[[nodiscard]] PageVersion VersionOf(CFile& file);

// The folder of copies, opened and checked. Fails with AfxMsg::RecoveryCopyNotKept (for the
// page strPath) when there is no home, the folder cannot be made or opened, or it is not
// this user's alone.
class CopyFolder {
public:
    CopyFolder() = default;
    CopyFolder(const CopyFolder&) = delete;
    CopyFolder& operator=(const CopyFolder&) = delete;
    ~CopyFolder();
    // bMake: make the folder when it is missing (a reader does not).
    BOOL Open(const CString& strPath, bool bMake, AfxMessage& rFailure);
    [[nodiscard]] int Fd() const { return m_fd; }
    [[nodiscard]] const std::string& Path() const { return m_path; }
    // Removes the copies that were being written when their makers were killed: names of the
    // exact form a copy has while it is written, regular files of this user that no process
    // holds.
    void RemoveUnfinishedCopies() const;

private:
    int m_fd = -1;
    std::string m_path;
};

// A copy that a rewrite of the page left, found by the page's identity.
struct PendingCopy {
    std::string name;  // in the folder of copies
    std::string path;
    PageVersion oldVersion;
    PageVersion newVersion;
};
// The copy of the page of that identity in the folder, if there is one.
[[nodiscard]] std::optional<PendingCopy> FindPendingCopy(const CopyFolder& folder, const PageIdentity& page);

// The copy that a rewrite in place makes and holds (locked) while it lasts.
class RecoveryCopy {
public:
    RecoveryCopy() = default;
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;
    ~RecoveryCopy();

    // Copies the whole open page into the folder, syncs the copy and gives it its final name
    // (then syncs the folder). FALSE with the message when it cannot be kept.
    BOOL Make(CFile& page, const PageIdentity& identity, const PageVersion& newVersion, const CString& strPath,
              AfxMessage& rFailure);
    // Puts the old bytes back over the page and cuts it to the old length, then syncs it;
    // TRUE when the page is whole again.
    bool Restore(CFile& page);
    // The copy stays, for the next write of the page to repair it with.
    void Keep();
    // Removes the copy (the page is whole and synced).
    void Remove();

    [[nodiscard]] const std::string& Path() const { return m_path; }
    [[nodiscard]] const PageVersion& OldVersion() const { return m_old; }

private:
    CopyFolder m_folder;
    std::unique_ptr<CFile> m_file;
    std::string m_name;  // the final name in the folder, once it has it
    std::string m_path;
    PageVersion m_old;
};

// Puts a page right that a rewrite in place left unfinished, as the next write of it begins
// (under its lock). A page that is one of the versions whole loses the copy without a word;
// a torn one gets its old bytes back from the copy (signals held, the copy kept until the
// page is synced) and rRepaired says so. Returns FALSE with rFailure when a torn page could
// not be put right; bBusy when another process still holds the copy (it is rewriting the
// page through another of its names), which the caller waits for as for the lock.
BOOL RepairPage(const CString& strPagePath, AfxMessage& rFailure, std::optional<AfxMessage>& rRepaired, bool& bBusy);

// Opens the page to read it whole, in one of its versions: while a rewrite in place changes
// it, or when it was left torn, the copy of its old contents is opened instead, and
// rNotice says so (AfxMsg::PageReadFromCopy). A copy left beside a whole page gives
// AfxMsg::PageCopyPending. Errors are the page's, as CFile::Open gives them.
BOOL OpenPageToRead(const CString& strPagePath, CFile& rFile, CFileException* pError,
                    std::optional<AfxMessage>* pNotice = nullptr);

// What a reader of the page says of a copy that an unfinished rewrite left beside it
// (AfxMsg::PageCopyPending, or AfxMsg::PageReadFromCopy for a torn page; the copy is the
// message's second name); nothing when there is none.
[[nodiscard]] std::optional<AfxMessage> PageCopyNotice(const CString& strPagePath);

}  // namespace platform
