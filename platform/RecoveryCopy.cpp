// SPDX-License-Identifier: MIT
#include "platform/RecoveryCopy.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <string_view>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/PrivateDir.h"
#include "platform/PageBuffer.h"
#include "platform/WriteSupport.h"

namespace platform {

namespace {

// Hashes made from these constants are stored in the names of copies, so other values would make
// the copies already on disk match neither their page nor their own contents.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// Takes the hash so far, so that a file can be hashed in pieces: "ab" and then "c" gives the hash
// of "abc". That is why CopyContents and VersionOf agree whatever sizes their reads return.
std::uint64_t Fnv1a(std::uint64_t hash, const char* pData, std::size_t nSize)
{
    for (std::size_t i = 0; i < nSize; ++i) {
        // Without the cast a byte such as 0xC0 could be a negative char and would flip the upper
        // 56 bits too.
        hash ^= static_cast<unsigned char>(pData[i]);
        hash *= kFnvPrime;
    }
    return hash;
}

// $XDG_STATE_HOME/korvalent, else ~/.local/state/korvalent. Empty when no home is known.
std::string RecoveryFolder()
{
    // A relative or empty value is passed over, here and for HOME, since the folder would then
    // depend on the current directory.
    const char* pszState = std::getenv("XDG_STATE_HOME");
    if (pszState && pszState[0] == '/')
        return std::string(pszState) + "/korvalent";
    std::string home;
    if (const char* pszHome = std::getenv("HOME"); pszHome && pszHome[0] == '/') {
        home = pszHome;
    } else if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        home = pw->pw_dir;
    } else {
        return {};
    }
    return home + "/.local/state/korvalent";
}

// Makes the folder and the missing folders above it, for the owner alone; 0 or an errno.
int MakeFolders(const std::string& strFolder)
{
    // Starts at 1 to skip the root. For "/home/u/.local" it makes "/home", "/home/u" and
    // "/home/u/.local"; in the last round slash is npos and substr gives the whole path. EEXIST is
    // passed over even when a plain file has the name: the O_DIRECTORY open in CopyFolder::Open
    // refuses that.
    for (std::size_t slash = strFolder.find('/', 1);; slash = strFolder.find('/', slash + 1)) {
        const std::string part = strFolder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            return 0;
    }
}

// A copy while it is written: ".page-XXXXXX.tmp".
constexpr std::string_view kTempPrefix = ".page-";
constexpr std::string_view kTempSuffix = ".tmp";

AfxMessage NotKept(const CString& strPath, const CString& strFolder, const AfxReason& reason)
{
    return AfxMessage(AfxMsg::RecoveryCopyNotKept, {strPath, strFolder}, reason);
}

// The order and form of the fields must match ParseCopyName, which counts from 0: 0 to 4 are the
// identity, 5 and 6 the old version, 7 and 8 the new one. The longest possible name has 189
// characters, so it fits the buffer.
std::string CopyName(const PageIdentity& page, const PageVersion& old, const PageVersion& now)
{
    char name[256];
    std::snprintf(name, sizeof name, "page-%llu-%llu-%llu-%lld-%lld-%llu-%016" PRIx64 "-%llu-%016" PRIx64 ".htm",
                  page.nDev, page.nIno, page.nGeneration, page.nBirthSec, page.nBirthNsec, old.nLength, old.nHash,
                  now.nLength, now.nHash);
    return name;
}

// Decimal numbers must be spelled as CopyName prints them: "0" passes and "007" does not. Capital
// hexadecimal digits are refused. "2f" in base 16 gives 2 * 16 + 15 = 47. rValue is written only
// on success.
bool ParseNumber(std::string_view text, int nBase, unsigned long long& rValue)
{
    if (text.empty() || text.size() > 20 || (nBase == 10 && text.size() > 1 && text[0] == '0'))
        return false;
    unsigned long long value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (nBase == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            return false;
        value = value * static_cast<unsigned>(nBase) + static_cast<unsigned>(digit);
    }
    rValue = value;
    return true;
}

// The record in a copy's final name; nothing for any other name.
std::optional<PendingCopy> ParseCopyName(std::string_view name)
{
    if (!name.starts_with("page-") || !name.ends_with(".htm"))
        return std::nullopt;
    name = name.substr(5, name.size() - 9);
    unsigned long long fields[9] = {};
    for (int i = 0; i < 9; ++i) {
        const std::size_t dash = name.find('-');
        // The first eight fields must be followed by a dash and the ninth must not, so a name with
        // eight or ten fields is refused.
        if ((dash == std::string_view::npos) != (i == 8))
            return std::nullopt;
        const std::string_view field = name.substr(0, dash);
        const bool bHash = i == 6 || i == 8;
        if ((bHash && field.size() != 16) || !ParseNumber(field, bHash ? 16 : 10, fields[i]))
            return std::nullopt;
        if (i < 8)
            name.remove_prefix(dash + 1);
    }
    PendingCopy copy;
    copy.oldVersion = {fields[5], fields[6]};
    copy.newVersion = {fields[7], fields[8]};
    return copy;
}

// The whole name is checked first, so the five numbers read below are known to parse and to have a
// dash after them.
std::optional<PageIdentity> IdentityOfName(std::string_view name)
{
    if (!ParseCopyName(name))
        return std::nullopt;
    name = name.substr(5);
    unsigned long long fields[5] = {};
    for (unsigned long long& field : fields) {
        const std::size_t dash = name.find('-');
        (void)ParseNumber(name.substr(0, dash), 10, field);
        name.remove_prefix(dash + 1);
    }
    return PageIdentity{fields[0], fields[1], fields[2], static_cast<long long>(fields[3]),
                        static_cast<long long>(fields[4])};
}

// Copies the whole of one file over the start of another, from the start of each; the hash
// of what was copied.
std::uint64_t CopyContents(CFile& from, CFile& to)
{
    const std::unique_ptr<char[]> buffer(new char[kPageBuffer]);
    from.SeekToBegin();
    to.SeekToBegin();
    std::uint64_t hash = kFnvOffset;
    // Ends when Read returns 0 at the end of the file. The target is not shortened: ten bytes
    // copied over fifteen leave the last five, which is why Restore and RepairPage call SetLength
    // afterwards.
    while (const unsigned n = from.Read(buffer.get(), kPageBuffer)) {
        hash = Fnv1a(hash, buffer.get(), n);
        to.Write(buffer.get(), n);
    }
    return hash;
}

// Reserves the file's first nLength bytes without changing its length, so that a full disk
// fails here, before a byte changes, and a kill here leaves the file as it was. A file system
// that cannot reserve leaves it to the writes to fail.
int Reserve(int fd, unsigned long long nLength)
{
    if (nLength == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(nLength)) == 0)
        return 0;
    return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL ? 0 : errno;
}

}  // namespace

std::optional<PageIdentity> IdentityOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    PageIdentity identity;
    identity.nDev = static_cast<unsigned long long>(st.st_dev);
    identity.nIno = static_cast<unsigned long long>(st.st_ino);
    int nGeneration = 0;
    // The cast keeps a negative value within 32 bits: -1 becomes 4294967295, without the upper
    // bits set. When the call fails the field stays 0.
    if (::ioctl(fd, FS_IOC_GETVERSION, &nGeneration) == 0)
        identity.nGeneration = static_cast<unsigned int>(nGeneration);
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0) {
        identity.nBirthSec = sx.stx_btime.tv_sec;
        identity.nBirthNsec = sx.stx_btime.tv_nsec;
    }
    return identity;
}

PageVersion VersionOf(CFile& file)
{
    const std::unique_ptr<char[]> buffer(new char[kPageBuffer]);
    file.SeekToBegin();
    PageVersion version{0, kFnvOffset};
    while (const unsigned n = file.Read(buffer.get(), kPageBuffer)) {
        version.nHash = Fnv1a(version.nHash, buffer.get(), n);
        version.nLength += n;
    }
    return version;
}

CopyFolder::~CopyFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Finds the path, makes it if asked, opens it, and then checks owner and mode on the open
// descriptor, not on the path. The later openat, renameat and unlinkat calls go through the same
// descriptor, so they work in the very folder that was checked.
BOOL CopyFolder::Open(const CString& strPath, bool bMake, AfxMessage& rFailure)
{
    m_path = RecoveryFolder();
    if (m_path.empty())
        return Fail(rFailure, NotKept(strPath, "~/.local/state/korvalent", AfxReason::System(ENOENT)));
    if (bMake) {
        if (const int err = MakeFolders(m_path))
            return Fail(rFailure, NotKept(strPath, Shown(m_path), AfxReason::System(err)));
    }
    m_fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0) {
        const int err = errno;
        const AfxReason reason =
            err == ENOTDIR || err == ELOOP ? AfxReason::Own(AfxMsg::ReasonNotAFolder) : AfxReason::System(err);
        return Fail(rFailure, NotKept(strPath, Shown(m_path), reason));
    }
    // Whoever else may write in it could remove a copy, or plant one for a page.
    struct stat st {};
    // In the mode test below, 022 is the write bits of group and others: 0755 passes, while 0775
    // leaves 020 and is refused.
    AfxReason reason;
    if (::fstat(m_fd, &st) != 0)
        reason = AfxReason::System(errno);
    else if (st.st_uid != ::geteuid())
        reason = AfxReason::Own(AfxMsg::ReasonFolderNotOwned);
    else if ((st.st_mode & 022) != 0)
        reason = AfxReason::Own(AfxMsg::ReasonFolderWritableByOthers);
    else
        return TRUE;
    ::close(m_fd);
    // Keeps the destructor from closing the same number again, which another open may have been
    // given by then.
    m_fd = -1;
    return Fail(rFailure, NotKept(strPath, Shown(m_path), reason));
}

void CopyFolder::RemoveUnfinishedCopies() const
{
    // fdopendir takes the descriptor over and closedir closes it, so it gets a duplicate and m_fd
    // stays open.
    const int fd = ::dup(m_fd);
    DIR* pDir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!pDir) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    ::rewinddir(pDir);  // the duplicate shares the folder's position with its original
    // The names are gathered first and removed after closedir, so that this loop does not change
    // the folder while reading it.
    std::vector<std::string> names;
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::string_view name = pEntry->d_name;
        if (name.size() == 6 + kRandomLength + 4 && name.starts_with(kTempPrefix) && name.ends_with(kTempSuffix) &&
            IsRandomPart(name.substr(6, kRandomLength)))
            names.emplace_back(name);
    }
    ::closedir(pDir);
    for (const std::string& name : names)
        RemoveIfLeft(m_fd, name);
}

// Compares all five identity fields and not the page's path, so a page renamed since still finds
// its copy. The first match ends the search. The copy's contents and lock are not looked at here;
// the callers do that.
std::optional<PendingCopy> FindPendingCopy(const CopyFolder& folder, const PageIdentity& page)
{
    const int fd = ::dup(folder.Fd());
    DIR* pDir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!pDir) {
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    ::rewinddir(pDir);  // the duplicate shares the folder's position with its original
    std::optional<PendingCopy> found;
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::optional<PageIdentity> identity = IdentityOfName(pEntry->d_name);
        if (!identity || !(*identity == page))
            continue;
        found = ParseCopyName(pEntry->d_name);
        found->name = pEntry->d_name;
        found->path = folder.Path() + "/" + pEntry->d_name;
        break;
    }
    ::closedir(pDir);
    return found;
}

// A copy not given up with Keep() goes with the object, so a writer whose page is still torn must
// call Keep() first.
RecoveryCopy::~RecoveryCopy()
{
    Remove();
}

// newVersion describes contents still to be written: the caller must know their length and hash
// before it changes the page, because they go into the copy's name.
BOOL RecoveryCopy::Make(CFile& page, const PageIdentity& identity, const PageVersion& newVersion,
                        const CString& strPath, AfxMessage& rFailure)
{
    if (!m_folder.Open(strPath, true, rFailure))
        return FALSE;
    m_folder.RemoveUnfinishedCopies();
    std::string strTemp;
    const int fd = MakeUniqueAt(m_folder.Fd(), std::string(kTempPrefix), std::string(kTempSuffix), strTemp);
    if (fd < 0)
        return Fail(rFailure, NotKept(strPath, Shown(m_folder.Path()), AfxReason::System(errno)));
    // Set before the copying, so that Remove() deletes the temporary file when a step below fails.
    m_name = strTemp;
    m_path = m_folder.Path() + "/" + strTemp;
    m_file = std::make_unique<CFile>(fd, Shown(m_path));
    try {
        m_old.nHash = CopyContents(page, *m_file);
        m_old.nLength = m_file->GetLength();
        m_file->Sync();
    } catch (const CFileException& e) {
        Remove();
        return Fail(rFailure, NotKept(strPath, Shown(m_folder.Path()), AfxReason::System(ErrnoOf(e))));
    }
    // Named final only now that it is whole and synced.
    const std::string strFinal = CopyName(identity, m_old, newVersion);
    // A crash before this leaves only a ".page-" name, which ParseCopyName refuses and a later
    // RemoveUnfinishedCopies looks for.
    if (::renameat(m_folder.Fd(), strTemp.c_str(), m_folder.Fd(), strFinal.c_str()) != 0) {
        const int err = errno;
        Remove();
        return Fail(rFailure, NotKept(strPath, Shown(m_folder.Path()), AfxReason::System(err)));
    }
    m_name = strFinal;
    m_path = m_folder.Path() + "/" + strFinal;
    (void)::fsync(m_folder.Fd());
    return TRUE;
}

bool RecoveryCopy::Restore(CFile& page)
{
    try {
        (void)CopyContents(*m_file, page);
        // The page may already have grown: 100 old bytes put over a page of 150 leave 50 new ones
        // at the end until this cut.
        page.SetLength(m_old.nLength);
        page.Sync();
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

void RecoveryCopy::Keep()
{
    m_file.reset();
    // With the name empty, the Remove() that the destructor calls leaves the file in the folder.
    m_name.clear();
    m_path.clear();
}

void RecoveryCopy::Remove()
{
    // The name goes before the lock, so that no one finds the copy unlocked.
    if (!m_name.empty())
        (void)::unlinkat(m_folder.Fd(), m_name.c_str(), 0);
    m_file.reset();
    m_name.clear();
    m_path.clear();
}

// TRUE means that the write may go on, not that something was repaired; only rRepaired tells that.
// The copy is found by the page's identity and locked, the versions are compared, and only then is
// the page overwritten.
BOOL RepairPage(const CString& strPagePath, AfxMessage& rFailure, std::optional<AfxMessage>& rRepaired, bool& bBusy)
{
    bBusy = false;
    struct stat st {};
    if (::lstat(AfxNativePath(strPagePath).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return TRUE;
    CopyFolder folder;
    AfxMessage ignored;
    // No folder, or one that is not this user's alone: nothing in it is taken for a copy.
    if (!folder.Open(strPagePath, false, ignored))
        return TRUE;
    folder.RemoveUnfinishedCopies();
    CFile page;
    if (!page.Open(strPagePath, CFile::modeReadWrite))
        return TRUE;  // the write that follows says why
    const std::optional<PageIdentity> identity = IdentityOf(page.GetHandle());
    const std::optional<PendingCopy> pending = identity ? FindPendingCopy(folder, *identity) : std::nullopt;
    if (!pending)
        return TRUE;
    const int fdCopy = ::openat(folder.Fd(), pending->name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fdCopy < 0)
        return TRUE;
    CFile copy(fdCopy, Shown(pending->path));
    if (::flock(fdCopy, LOCK_EX | LOCK_NB) != 0) {
        bBusy = true;  // its maker still rewrites the page
        return FALSE;
    }
    const CString strCopy = Shown(pending->path);
    try {
        const PageVersion now = VersionOf(page);
        // A kill before the first changed byte leaves the old version, and one after the last byte
        // the new version; neither needs the copy's bytes.
        if (now == pending->oldVersion || now == pending->newVersion) {
            (void)::unlinkat(folder.Fd(), pending->name.c_str(), 0);
            return TRUE;
        }
        // The copy is hashed before the page is touched, so a damaged one does not overwrite what
        // is left of the page. It stays in the folder.
        if (!(VersionOf(copy) == pending->oldVersion))
            return Fail(rFailure, AfxMessage(AfxMsg::PageNotRepaired, {strPagePath, strCopy},
                                             AfxReason::Own(AfxMsg::ReasonCopyDamaged)));
        // As any rewrite in place: signals held, readers kept out, the length reserved first, the
        // copy kept until the page is synced.
        const AfxExitSignalHold hold;
        (void)::flock(page.GetHandle(), LOCK_EX);
        if (const int err = Reserve(page.GetHandle(), pending->oldVersion.nLength))
            return Fail(rFailure, AfxMessage(AfxMsg::PageNotRepaired, {strPagePath, strCopy}, AfxReason::System(err)));
        (void)CopyContents(copy, page);
        page.SetLength(pending->oldVersion.nLength);
        // Must be done before the copy's name is removed below. After a crash between the two the
        // page equals oldVersion, and the next call just removes the copy.
        page.Sync();
    } catch (const CFileException& e) {
        return Fail(rFailure,
                    AfxMessage(AfxMsg::PageNotRepaired, {strPagePath, strCopy}, AfxReason::System(ErrnoOf(e))));
    }
    (void)::unlinkat(folder.Fd(), pending->name.c_str(), 0);
    rRepaired = AfxMessage(AfxMsg::PageRepaired, {strPagePath, strCopy});
    return TRUE;
}

// Two locks decide which file is read: the page's tells whether its bytes may be changing, the
// copy's whether its maker still runs. Only when both are free are the page's contents hashed, to
// tell a whole page from a torn one.
BOOL OpenPageToRead(const CString& strPagePath, CFile& rFile, CFileException* pError, std::optional<AfxMessage>* pNotice)
{
    if (!rFile.Open(strPagePath, CFile::modeRead | CFile::shareDenyWrite, pError))
        return FALSE;
    const int fd = rFile.GetHandle();
    // A rewrite in place holds the page locked while its bytes change.
    const bool bQuiet = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    CopyFolder folder;
    AfxMessage ignored;
    const std::optional<PageIdentity> identity = IdentityOf(fd);
    std::optional<PendingCopy> pending;
    if (identity && folder.Open(strPagePath, false, ignored))
        pending = FindPendingCopy(folder, *identity);
    const int fdCopy = pending ? ::openat(folder.Fd(), pending->name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (fdCopy < 0) {
        if (!bQuiet)
            (void)::flock(fd, LOCK_SH);  // a rewrite without a copy to read meanwhile: wait for it
        return TRUE;
    }
    const CString strCopy = Shown(pending->path);
    // The page may be half rewritten, but a copy gets its final name only once it is whole, so it
    // is read without a comparison.
    if (!bQuiet) {
        rFile.Attach(fdCopy, strPagePath);
        return TRUE;
    }
    // The page is not changing now. A copy that its maker still holds belongs to a rewrite
    // that waits for this reader before it changes a byte; one that no process holds was left.
    if (::flock(fdCopy, LOCK_SH | LOCK_NB) != 0) {
        ::close(fdCopy);
        return TRUE;
    }
    try {
        const PageVersion now = VersionOf(rFile);
        // VersionOf leaves the position at the end, and the caller reads from the start.
        rFile.SeekToBegin();
        if (now == pending->oldVersion || now == pending->newVersion) {
            ::close(fdCopy);
            if (pNotice)
                *pNotice = AfxMessage(AfxMsg::PageCopyPending, {strPagePath, strCopy});
            return TRUE;
        }
    } catch (const CFileException& e) {
        ::close(fdCopy);
        rFile.Abort();
        if (pError)
            *pError = e;
        return FALSE;
    }
    // The page is neither version, so it is torn. The copy's descriptor is newly opened and not
    // yet read, so it stands at position 0.
    rFile.Attach(fdCopy, strPagePath);
    if (pNotice)
        *pNotice = AfxMessage(AfxMsg::PageReadFromCopy, {strPagePath, strCopy});
    return TRUE;
}

std::optional<AfxMessage> PageCopyNotice(const CString& strPagePath)
{
    CFile file;
    // The page is opened only for the notice. One that cannot be opened gives none, and its error
    // is dropped.
    std::optional<AfxMessage> notice;
    (void)OpenPageToRead(strPagePath, file, nullptr, &notice);
    return notice;
}

}  // namespace platform
