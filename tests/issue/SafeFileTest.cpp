#include "framework/SafeFile.h"

#include <csignal>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "tests/issue/IssueTestSupport.h"
#include "tests/support/EnglishText.h"

namespace {

namespace fs = std::filesystem;

// A writer that stores the bytes in pieces, as the page writers do.
std::function<void(CArchive&)> Writer(const std::string& bytes)
{
    return [bytes](CArchive& ar) {
        for (std::size_t i = 0; i < bytes.size(); i += 1000)
            ar.WriteString(std::string_view(bytes).substr(i, 1000));
    };
}

struct WriteOutcome {
    BOOL bWritten = FALSE;
    AfxMessage failure;
};

WriteOutcome Write(const CString& path, const std::string& bytes)
{
    WriteOutcome outcome;
    outcome.bWritten = AfxWriteFileSafely(path, Writer(bytes), outcome.failure);
    return outcome;
}

// The outcome of a write in the unprivileged child, brought back as text.
std::string WriteAsNobody(const CString& path, const std::string& bytes)
{
    return RunUnprivileged([&] {
        const WriteOutcome outcome = Write(path, bytes);
        return outcome.bWritten ? std::string("written") : EnglishStr(outcome.failure);
    });
}

ino_t InodeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
}

mode_t ModeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

const std::string kOldPage = "<html>\nthe old page, longer than the new one\n</html>\n";

TEST(SafeFile, ReplacesTheWholeFileAndKeepsItsPermissionBits)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    ::chmod((dir / "index.htm").c_str(), 0640);

    const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");

    EXPECT_TRUE(outcome.bWritten) << EnglishStr(outcome.failure);
    EXPECT_EQ(ReadBytes(dir / "index.htm"), "new\n");
    EXPECT_EQ(ModeOf(dir / "index.htm"), 0640u);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

TEST(SafeFile, NewFileGetsTheUsualModeLessTheUmask)
{
    TempDir dir;
    const mode_t previous = ::umask(027);
    const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");
    ::umask(previous);

    EXPECT_TRUE(outcome.bWritten) << EnglishStr(outcome.failure);
    EXPECT_EQ(ModeOf(dir / "index.htm"), 0640u);
}

// A link in the page's place would let whoever may put one into the folder choose which file
// is overwritten: it is refused, whatever it points to.
TEST(SafeFile, ALinkIsNeitherFollowedNorReplaced)
{
    struct Case {
        const char* name;
        const char* target;
        bool targetExists;
    };
    const Case cases[] = {
        {"link to a page in a sub-folder", "pages/real.htm", true},
        {"dangling link", "pages/real.htm", false},
        {"link to a file outside the folder", "../outside.htm", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir top;
        fs::create_directories(top / "issue" / "pages");
        const fs::path target = top / "issue" / c.target;
        if (c.targetExists)
            WriteBytes(target, kOldPage);
        fs::create_symlink(c.target, top / "issue" / "index.htm");
        const std::vector<std::string> before = ListFolder(top / "issue");

        const WriteOutcome outcome = Write(top.Program("issue/index.htm"), "new\n");

        EXPECT_FALSE(outcome.bWritten);
        EXPECT_EQ(English(outcome.failure), "Cannot write \"" + top.Program("issue/index.htm") +
                                          "\": it is a symbolic link to \"" + c.target +
                                          "\", and a link is neither followed nor replaced; nothing was written.");
        EXPECT_TRUE(fs::is_symlink(top / "issue" / "index.htm"));
        EXPECT_EQ(fs::read_symlink(top / "issue" / "index.htm"), c.target);
        EXPECT_EQ(c.targetExists ? ReadBytes(target) : std::string("<none>"),
                  fs::exists(target) ? kOldPage : std::string("<none>"));
        EXPECT_EQ(ListFolder(top / "issue"), before);
    }
}

TEST(SafeFile, RefusesWhatIsNotARegularFile)
{
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        const char* reason;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "Not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir / "index.htm");

        const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");

        EXPECT_FALSE(outcome.bWritten);
        EXPECT_EQ(English(outcome.failure), "Cannot write \"" + dir.Program("index.htm") + "\": " + c.reason + ".");
        EXPECT_FALSE(fs::is_regular_file(dir / "index.htm"));
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
    }
}

TEST(SafeFile, ErrorRaisedByTheWriterLeavesTheOldFileAndNoNewOne)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    const CString path = dir.Program("index.htm");
    AfxMessage failure;

    const BOOL bWritten = AfxWriteFileSafely(
        path,
        [](CArchive& ar) {
            ar.WriteString("half a page");
            throw CFileException(CFileException::hardIO, EIO, "elsewhere");
        },
        failure);
    EXPECT_FALSE(bWritten);
    EXPECT_EQ(English(failure), "Cannot write \"" + path + "\": Input/output error.");

    EXPECT_THROW(AfxWriteFileSafely(
                     path, [](CArchive&) { throw std::runtime_error("not a file error"); }, failure),
                 std::runtime_error);

    EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

TEST(SafeFile, FullDiskLeavesTheOldPageWhole)
{
    TempDir dir;
    SmallTmpfs disk(dir / "disk", "size=64k");
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    WriteBytes(dir / "disk" / "index.htm", kOldPage);

    const WriteOutcome outcome = Write(dir.Program("disk/index.htm"), std::string(200000, 'x'));

    EXPECT_FALSE(outcome.bWritten);
    EXPECT_EQ(English(outcome.failure), "Cannot write \"" + dir.Program("disk/index.htm") + "\": No space left on device.");
    EXPECT_EQ(ReadBytes(dir / "disk" / "index.htm"), kOldPage);
    EXPECT_EQ(ListFolder(dir / "disk"), std::vector<std::string>{"index.htm"});
}

TEST(SafeFile, FileSizeLimitLeavesTheOldPageWhole)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    const CString path = dir.Program("index.htm");

    // The program ignores SIGXFSZ, so the limit is a write error.
    const std::string outcome = RunInChild(
        [] {
            const rlimit limit{10000, 10000};
            return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&] { return std::string(EnglishStr(Write(path, std::string(200000, 'x')).failure)); });

    EXPECT_EQ(outcome, "Cannot write \"" + path.str() + "\": File too large.");
    EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

TEST(SafeFile, ReadOnlyFolderRewritesThePageInPlace)
{
    const StateHome state;
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    GiveToNobody(dir.path());
    ::chmod(dir.path().c_str(), 0555);
    const ino_t inode = InodeOf(dir / "index.htm");

    EXPECT_EQ(WriteAsNobody(dir.Program("index.htm"), "new\n"), "written");

    EXPECT_EQ(ReadBytes(dir / "index.htm"), "new\n");
    EXPECT_EQ(InodeOf(dir / "index.htm"), inode);
}

TEST(SafeFile, WriteProtectedPageIsRefusedWithAMessage)
{
    struct Case {
        const char* name;
        mode_t folderMode;
    };
    const Case cases[] = {
        {"read-only page in a read-only folder", 0555},
        {"read-only page in a writable folder", 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteBytes(dir / "index.htm", kOldPage);
        GiveToNobody(dir.path());
        ::chmod((dir / "index.htm").c_str(), 0444);
        ::chmod(dir.path().c_str(), c.folderMode);

        EXPECT_EQ(WriteAsNobody(dir.Program("index.htm"), "new\n"),
                  "Cannot write \"" + dir.Program("index.htm").str() + "\": Permission denied.");

        EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
    }
}

TEST(SafeFile, APageNobodyMayWriteStaysProtectedFromTheSuperuserToo)
{
    // Ordinary users are stopped by the system itself; the check matters for the superuser.
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    ::chmod((dir / "index.htm").c_str(), 0444);

    const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");

    EXPECT_FALSE(outcome.bWritten);
    EXPECT_EQ(EnglishStr(outcome.failure),
              "Cannot write \"" + dir.Program("index.htm").str() + "\": Permission denied.");
    EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

TEST(SafeFile, InPlaceRewriteOnAFullDiskFailsBeforeAnOldByteChanges)
{
    const StateHome state;
    TempDir dir;
    SmallTmpfs disk(dir / "disk", "size=64k,mode=0755");
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    WriteBytes(dir / "disk" / "index.htm", kOldPage);
    GiveToNobody(dir.path());
    ::chmod((dir / "disk").c_str(), 0555);

    EXPECT_EQ(WriteAsNobody(dir.Program("disk/index.htm"), std::string(200000, 'x')),
              "Cannot write \"" + dir.Program("disk/index.htm").str() + "\": No space left on device.");

    EXPECT_EQ(ReadBytes(dir / "disk" / "index.htm"), kOldPage);
    EXPECT_EQ(ListFolder(state.Folder()), std::vector<std::string>{});
}


// Where no new file can take the page's place, the page is rewritten in place: same inode,
// nothing left in the folder, no copy left behind.
struct InPlaceCase {
    const char* name;
    // Makes the fault; returns what undoes it, or nothing when the machine cannot make it.
    std::function<std::shared_ptr<void>(const TempDir& dir)> prepare;
    bool bAsNobody;
};

// Writes the page where the case's fault stands and checks that it was rewritten in place;
// false, checking nothing, when this machine cannot make the fault.
bool RewritesInPlace(const InPlaceCase& c)
{
    SCOPED_TRACE(c.name);
    const StateHome state;
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    const ino_t inode = InodeOf(dir / "index.htm");
    const std::shared_ptr<void> fault = c.prepare(dir);
    if (!fault)
        return false;
    const std::vector<std::string> before = ListFolder(dir.path());

    const std::string outcome =
        c.bAsNobody ? WriteAsNobody(dir.Program("index.htm"), "new\n")
                    : [&] {
                          const WriteOutcome o = Write(dir.Program("index.htm"), "new\n");
                          return o.bWritten ? std::string("written") : EnglishStr(o.failure);
                      }();

    EXPECT_EQ(outcome, "written");
    EXPECT_EQ(ReadBytes(dir / "index.htm"), "new\n");
    EXPECT_EQ(InodeOf(dir / "index.htm"), inode);
    EXPECT_EQ(ListFolder(dir.path()), before);
    if (fs::exists(dir / "copy.htm")) {
        EXPECT_EQ(ReadBytes(dir / "copy.htm"), "new\n");
    }
    EXPECT_EQ(ListFolder(state.Folder()), std::vector<std::string>{});
    return true;
}

InPlaceCase FolderFlagsCase(const char* name, int nFlags)
{
    return {name, [nFlags](const TempDir& dir) -> std::shared_ptr<void> {
                auto set = std::make_shared<InodeFlags>(dir.path(), nFlags);
                return set->Set() ? set : nullptr;
            }, false};
}

TEST(SafeFile, FoldersThatTakeNoRenameAndLinkedPagesAreRewrittenInPlace)
{
    const InPlaceCase cases[] = {
        {"a folder its user may not write", [](const TempDir& dir) -> std::shared_ptr<void> {
             GiveToNobody(dir.path());
             ::chmod(dir.path().c_str(), 0555);
             return std::make_shared<int>(0);
         }, true},
        {"a page with a second hard link", [](const TempDir& dir) -> std::shared_ptr<void> {
             fs::create_hard_link(dir / "index.htm", dir / "copy.htm");
             return std::make_shared<int>(0);
         }, false},
    };
    // Every machine can make these two.
    for (const InPlaceCase& c : cases)
        RewritesInPlace(c);
}

// The cases that need the superuser or a file system that keeps the attribute: skipped where
// this machine cannot make them.
TEST(SafeFile, AnAppendOnlyFolderRewritesThePageInPlace)
{
    if (!RewritesInPlace(FolderFlagsCase("an append-only folder (chattr +a)", FS_APPEND_FL)))
        GTEST_SKIP() << "this machine cannot make the folder append-only (chattr +a needs root and ext4 or the like)";
}

TEST(SafeFile, AnImmutableFolderRewritesThePageInPlace)
{
    if (!RewritesInPlace(FolderFlagsCase("an immutable folder (chattr +i)", FS_IMMUTABLE_FL)))
        GTEST_SKIP() << "this machine cannot make the folder immutable (chattr +i needs root and ext4 or the like)";
}

TEST(SafeFile, AnotherUsersPageInAStickyFolderIsRewrittenInPlace)
{
    const InPlaceCase sticky = {"a sticky folder and another user's page",
                                [](const TempDir& dir) -> std::shared_ptr<void> {
                                    ::chmod((dir / "index.htm").c_str(), 0666);
                                    ::chmod(dir.path().c_str(), 01777);
                                    return ::geteuid() == 0 ? std::make_shared<int>(0) : nullptr;
                                },
                                true};
    if (!RewritesInPlace(sticky))
        GTEST_SKIP() << "only root can make a page of another user in a sticky folder";
}

std::string Attribute(const fs::path& path, const char* pszName)
{
    std::string value(4096, '\0');
    const ssize_t n = ::lgetxattr(path.c_str(), pszName, value.data(), value.size());
    return n < 0 ? std::string("<none>") : value.substr(0, static_cast<std::size_t>(n));
}

TEST(SafeFile, TheNewPageKeepsTheOldPagesAclAndExtendedAttributes)
{
    if (std::system("command -v setfacl >/dev/null") != 0)
        GTEST_SKIP() << "setfacl is not installed (Debian's acl)";
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    ::chmod((dir / "index.htm").c_str(), 0640);
    // A co-editor's read-write entry, and a note of the user's own.
    ASSERT_EQ(std::system(("setfacl -m u:nobody:rw " + (dir / "index.htm").string()).c_str()), 0);
    ASSERT_EQ(::lsetxattr((dir / "index.htm").c_str(), "user.korvalent.note", "checked", 7, 0), 0)
        << "this file system keeps no user attributes";
    const std::string acl = Attribute(dir / "index.htm", "system.posix_acl_access");
    ASSERT_NE(acl, "<none>");
    const ino_t inode = InodeOf(dir / "index.htm");

    const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");

    EXPECT_TRUE(outcome.bWritten) << EnglishStr(outcome.failure);
    EXPECT_EQ(ReadBytes(dir / "index.htm"), "new\n");
    EXPECT_NE(InodeOf(dir / "index.htm"), inode);  // a new file took its place
    EXPECT_EQ(Attribute(dir / "index.htm", "system.posix_acl_access"), acl);
    EXPECT_EQ(Attribute(dir / "index.htm", "user.korvalent.note"), "checked");
    EXPECT_EQ(ModeOf(dir / "index.htm"), 0660u);  // the ACL's mask stands in the group bits
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

// An attribute that its user may read but not set (a security one, set by root): the page
// stays as it was rather than lose it.
TEST(SafeFile, AnAttributeThatCannotBeKeptStopsTheWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can set the attribute that its user cannot copy";
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    if (::lsetxattr((dir / "index.htm").c_str(), "security.korvalent", "x", 1, 0) != 0)
        GTEST_SKIP() << "this file system keeps no security attributes";
    GiveToNobody(dir.path());

    EXPECT_EQ(WriteAsNobody(dir.Program("index.htm"), "new\n"),
              "Cannot write \"" + dir.Program("index.htm").str() +
                  "\": its extended attribute security.korvalent could not be given to the new page (Operation not "
                  "permitted); nothing was written.");

    EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);
    EXPECT_EQ(Attribute(dir / "index.htm", "security.korvalent"), "x");
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"index.htm"});
}

// A page of 10 MB in an immutable folder, rewritten in place by a child process.
class InPlaceRewrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old.reserve(kSize);
        m_new.reserve(kSize);
        for (int i = 0; m_old.size() < kSize; ++i) {
            m_old += "<li><a href=\"old" + std::to_string(i) + ".htm\">old</a></li>\n";
            m_new += "<li><a href=\"new" + std::to_string(i) + ".htm\">NEW</a></li>\n";
        }
        WriteBytes(m_dir / "index.htm", m_old);
        m_flags = std::make_unique<InodeFlags>(m_dir.path(), FS_IMMUTABLE_FL);
    }

    [[nodiscard]] bool Immutable() const { return m_flags->Set(); }

    // The rewrite, as the programs do it: their signal handling set up first. Then the child
    // waits for the signal, so that it dies of it however late it comes.
    [[nodiscard]] std::function<void()> Rewrite() const
    {
        return [this] {
            AfxInitProcess();
            AfxMessage failure;
            AfxWriteFileSafely(m_dir.Program("index.htm"), Writer(m_new), failure);
            for (;;)
                ::pause();
        };
    }

    static constexpr std::size_t kSize = std::size_t{10} << 20;
    StateHome m_state;
    PrivateBase m_private;
    TempDir m_dir;
    std::string m_old;
    std::string m_new;
    std::unique_ptr<InodeFlags> m_flags;
};

// A signal that would end the process waits until the page is whole and synced; then it ends
// the process as it would have, and neither the copy nor a new file is left.
TEST_F(InPlaceRewrite, ASignalWaitsUntilThePageIsWhole)
{
    if (!Immutable())
        GTEST_SKIP() << "this machine cannot make the folder immutable (chattr +i needs root and ext4 or the like)";
    for (const int nSignal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(nSignal));
        const int status = SignalChildAtFileEvent(m_state.Folder(), IN_CREATE, "page-", nSignal, Rewrite());

        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == nSignal) << status;
        EXPECT_TRUE(ReadBytes(m_dir / "index.htm") == m_new);
        EXPECT_EQ(ListFolder(m_dir.path()), std::vector<std::string>{"index.htm"});
        EXPECT_EQ(ListFolder(m_state.Folder()), std::vector<std::string>{});
        // SIGQUIT ends the process as a crash does, with no clean-up: its private directory
        // goes with the next process that makes one.
        if (nSignal == SIGQUIT)
            (void)RunInChild([] { return true; }, [] { return AfxGetPrivateDir().str(); });
        EXPECT_EQ(ListFolder(m_private.Folder()), std::vector<std::string>{});
        m_flags.reset();
        WriteBytes(m_dir / "index.htm", m_old);
        m_flags = std::make_unique<InodeFlags>(m_dir.path(), FS_IMMUTABLE_FL);
    }
}

// SIGKILL cannot be held back: killed while the copy is made or while the page is written, it is the
// old one, the new one, or, torn, has its old bytes in the copy; a copy left behind stops the
// next write with a message that names the page and the copy, and stays. The private directory
// that the killed process left is removed by the next one that makes its own.
TEST_F(InPlaceRewrite, AKillLeavesTheOldPageInACopyThatTheNextWriteReports)
{
    if (!Immutable())
        GTEST_SKIP() << "this machine cannot make the folder immutable (chattr +i needs root and ext4 or the like)";
    int nTorn = 0;
    int nCopies = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Killed as the copy is begun, or as the page's bytes begin to change.
        const int status = round % 2 == 0
                               ? SignalChildAtFileEvent(m_state.Folder(), IN_CREATE, "page-", SIGKILL, Rewrite())
                               : SignalChildAtFileEvent(m_dir.path(), IN_MODIFY, "index.htm", SIGKILL, Rewrite());
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        const std::string page = ReadBytes(m_dir / "index.htm");
        const std::vector<std::string> copies = ListFolder(m_state.Folder());
        EXPECT_EQ(ListFolder(m_dir.path()), std::vector<std::string>{"index.htm"});
        // The killed process's private directory, with the new page rendered in it, stays
        // until the next process that makes one of its own.
        EXPECT_EQ(ListFolder(m_private.Folder()).size(), 1u);
        (void)RunInChild([] { return true; }, [] { return AfxGetPrivateDir().str(); });
        EXPECT_EQ(ListFolder(m_private.Folder()), std::vector<std::string>{});
        if (page != m_old && page != m_new) {
            ++nTorn;
            ASSERT_EQ(copies.size(), 1u) << "a torn page without its copy";
            EXPECT_TRUE(ReadBytes(m_state.Folder() / copies[0]) == m_old);
        }
        if (!copies.empty()) {
            ++nCopies;
            const fs::path copy = m_state.Folder() / copies[0];
            const std::string copyBytes = ReadBytes(copy);
            const std::string message = RunInChild([] { return true; }, [&] {
                return EnglishStr(Write(m_dir.Program("index.htm"), m_new).failure);
            });
            EXPECT_EQ(message, "Cannot write \"" + m_dir.Program("index.htm").str() +
                                   "\": a copy of the page from a rewrite that did not finish is kept in \"" +
                                   copy.string() + "\"; compare the page with it, remove the copy and write again. "
                                                   "Nothing was written.");
            EXPECT_TRUE(ReadBytes(m_dir / "index.htm") == page);
            EXPECT_TRUE(ReadBytes(copy) == copyBytes);
            fs::remove(copy);  // what the user does once the page is put right
        }
        m_flags.reset();
        WriteBytes(m_dir / "index.htm", m_old);
        m_flags = std::make_unique<InodeFlags>(m_dir.path(), FS_IMMUTABLE_FL);
    }
    std::cout << "torn pages: " << nTorn << ", copies left: " << nCopies << " of 6 kills\n";
}

// A killed write leaves its new file beside the page; the next write removes it. New files of
// a process that still runs, of another host, or of an older kind of name stay.
TEST(SafeFile, TheNextWriteRemovesANewFileThatAKilledWriteLeft)
{
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    // Killed while it writes its new file: the writer stops halfway and waits for the signal.
    const int status = SignalChildAtFileEvent(dir.path(), IN_CREATE, ".index.htm.", SIGKILL, [&] {
        AfxMessage failure;
        AfxWriteFileSafely(
            dir.Program("index.htm"),
            [](CArchive& ar) {
                ar.WriteString(std::string(100000, 'x'));
                ar.Flush();
                for (;;)
                    ::pause();
            },
            failure);
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const std::vector<std::string> left = ListFolder(dir.path());
    ASSERT_EQ(left.size(), 2u) << "the killed write left no new file";
    EXPECT_EQ(ReadBytes(dir / "index.htm"), kOldPage);

    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const std::vector<std::string> kept = {
        ".index.htm." + std::string(host) + ".1.abcdef.tmp",             // pid 1 runs
        ".index.htm.another-host.example.12345.abcdef.tmp",               // another host's
        ".index.htm.Ab12Cd.tmp",                                          // the older kind
    };
    for (const std::string& name : kept)
        WriteBytes(dir / name, "kept");

    const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");

    EXPECT_TRUE(outcome.bWritten) << EnglishStr(outcome.failure);
    EXPECT_EQ(ReadBytes(dir / "index.htm"), "new\n");
    std::vector<std::string> expected = kept;
    expected.push_back("index.htm");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFolder(dir.path()), expected);
}

}  // namespace

namespace {

// What the writer refuses is said before anything is written, in its own words: the page's
// states that the write refuses give the same message beforehand, the others none.
TEST(SafeFile, AWriteRefusalSaysBeforehandWhatTheWriteWouldSay)
{
    const StateHome state;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool bRefused;
    };
    const Case cases[] = {
        {"no page", [](const fs::path&) {}, false},
        {"a page", [](const fs::path& p) { WriteBytes(p, kOldPage); }, false},
        {"a symbolic link", [](const fs::path& p) { fs::create_symlink("elsewhere.htm", p); }, true},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, true},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, true},
        {"a copy left by a rewrite in place that did not finish",
         [&state](const fs::path& p) {
             WriteBytes(p, kOldPage);
             struct stat st {};
             ASSERT_EQ(::stat(p.c_str(), &st), 0);
             WriteBytes(state.Folder() / ("page-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + ".htm"),
                        kOldPage);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir / "index.htm");

        const std::optional<AfxMessage> refusal = AfxWriteRefusal(dir.Program("index.htm"));
        const WriteOutcome outcome = Write(dir.Program("index.htm"), "new\n");

        EXPECT_EQ(refusal.has_value(), c.bRefused);
        EXPECT_EQ(outcome.bWritten, !c.bRefused);
        if (refusal) {
            EXPECT_EQ(English(*refusal), English(outcome.failure));
        }
    }
}

}  // namespace
