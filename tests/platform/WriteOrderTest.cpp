// SPDX-License-Identifier: MIT
// The order of the system calls that keep a page whole, seen through the fault shim
// (tests/support/FaultShim.cpp) in a process that writes a page (page_write_probe): what must
// be synced is synced before the step that relies on it, a kill at any step leaves a page
// that the next write puts right, and the faults of the file system are met as they must be.

#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/platform/PageWriteSupport.h"

extern char** environ;

namespace {

using namespace pagewrite;

struct Call {
    std::string name;  // write, fsync, ftruncate, fallocate, rename, unlink, llistxattr
    std::string path;
    std::string to;    // a rename's target
};

struct ProbeRun {
    int status = -1;  // the exit status; -1 when killed
    bool bKilled = false;
    std::string out;
    std::string err;
    std::vector<Call> calls;
};

class WriteOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; m_old.size() < 200000; ++i) {
            m_old += "<li><a href=\"old" + std::to_string(i) + ".htm\">old</a></li>\n";
            m_new += "<li><a href=\"new" + std::to_string(i) + ".htm\">NEW</a></li>\n";
        }
        WriteBytes(m_dir / "index.htm", m_old);
    }

    // The page gets a second name, so that it is rewritten in place.
    void Link() const { fs::create_hard_link(m_dir / "index.htm", m_dir / "link.htm"); }

    // Runs the probe to write the page with bytes, the shim watching the test's folders and
    // env giving its other settings.
    ProbeRun Probe(const std::string& bytes, const std::map<std::string, std::string>& env = {}) const
    {
        const fs::path input = m_work / "input";
        const fs::path trace = m_work / "trace";
        const fs::path out = m_work / "out";
        const fs::path err = m_work / "err";
        WriteBytes(input, bytes);
        fs::remove(trace);
        std::vector<std::string> vars;
        for (char** p = environ; *p; ++p) {
            if (!std::string_view(*p).starts_with("ASAN_OPTIONS="))
                vars.emplace_back(*p);
        }
        const char* pszAsan = std::getenv("ASAN_OPTIONS");
        // The shim is preloaded before the sanitizers' runtime, which would otherwise refuse.
        vars.push_back(std::string("ASAN_OPTIONS=") + (pszAsan ? std::string(pszAsan) + ":" : "") +
                       "verify_asan_link_order=0");
        vars.push_back(std::string("LD_PRELOAD=") + FAULT_SHIM);
        vars.push_back("KORVALENT_SHIM_SCOPE=" + m_dir.path().string() + ":" + m_state.Folder().string() + ":" +
                       m_private.Folder().string());
        vars.push_back("KORVALENT_SHIM_TRACE=" + trace.string());
        for (const auto& [name, value] : env)
            vars.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string program = PAGE_WRITE_PROBE;
        std::string page = (m_dir / "index.htm").string();
        std::string inputPath = input.string();
        char* argv[] = {program.data(), page.data(), inputPath.data(), nullptr};
        ProbeRun run;
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        run.bKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadBytes(out);
        run.err = ReadBytes(err);
        std::istringstream lines(fs::exists(trace) ? ReadBytes(trace) : std::string());
        for (std::string line; std::getline(lines, line);) {
            Call call;
            std::istringstream words(line);
            words >> call.name >> call.path >> call.to;
            run.calls.push_back(call);
        }
        return run;
    }

    // The first call (from index from on) of the name on a path that satisfies match; -1.
    template <class Match>
    static int Find(const ProbeRun& run, const char* pszName, Match match, int from = 0)
    {
        for (int i = from; i < static_cast<int>(run.calls.size()); ++i) {
            if (run.calls[static_cast<std::size_t>(i)].name == pszName && match(run.calls[static_cast<std::size_t>(i)]))
                return i;
        }
        return -1;
    }
    template <class Match>
    static int FindLast(const ProbeRun& run, const char* pszName, Match match)
    {
        int last = -1;
        for (int i = 0; i < static_cast<int>(run.calls.size()); ++i) {
            if (run.calls[static_cast<std::size_t>(i)].name == pszName && match(run.calls[static_cast<std::size_t>(i)]))
                last = i;
        }
        return last;
    }

    [[nodiscard]] std::string Page() const { return ReadBytes(m_dir / "index.htm"); }
    [[nodiscard]] std::string PagePath() const { return (m_dir / "index.htm").string(); }
    [[nodiscard]] std::vector<std::string> Copies() const { return ListFolder(m_state.Folder()); }

    StateHome m_state;
    PrivateBase m_private;
    TempDir m_dir;
    TempDir m_work;
    std::string m_old;
    std::string m_new;
};

const auto kAny = [](const Call&) { return true; };

// Replaced by rename: the new file is synced before it is renamed over the page, and the
// folder after the rename.
TEST_F(WriteOrderTest, TheNewFileIsSyncedBeforeItTakesThePagesPlace)
{
    const ProbeRun run = Probe(m_new);
    ASSERT_EQ(run.out, "written\n");

    const int rename = Find(run, "rename", [&](const Call& c) { return c.to == PagePath(); });
    ASSERT_GE(rename, 0);
    const std::string temp = run.calls[static_cast<std::size_t>(rename)].path;
    EXPECT_NE(temp.find("/.index.htm.korvalent-"), std::string::npos) << temp;
    const auto isTemp = [&](const Call& c) { return c.path == temp; };
    const int lastWrite = FindLast(run, "write", isTemp);
    const int sync = Find(run, "fsync", isTemp, lastWrite + 1);
    EXPECT_GE(lastWrite, 0);
    EXPECT_GE(sync, 0) << "the new file is not synced after its last write";
    EXPECT_LT(sync, rename) << "the new file is renamed before it is synced";
    EXPECT_GT(Find(run, "fsync", [&](const Call& c) { return c.path == m_dir.path().string(); }, rename), rename)
        << "the folder is not synced after the rename";
    EXPECT_TRUE(Page() == m_new);
}

// Rewritten in place: the copy is synced before it gets its final name, the final name is
// there before a byte of the page changes, and the page is synced before the copy goes.
TEST_F(WriteOrderTest, TheCopyIsWholeBeforeThePageChangesAndThePageBeforeTheCopyGoes)
{
    Link();
    const ProbeRun run = Probe(m_new);
    ASSERT_EQ(run.out, "written\n");

    const int named = Find(run, "rename", [&](const Call& c) { return c.to.find("/page-") != std::string::npos; });
    ASSERT_GE(named, 0) << "the copy never got its final name";
    const std::string temp = run.calls[static_cast<std::size_t>(named)].path;
    const std::string copy = run.calls[static_cast<std::size_t>(named)].to;
    const auto isTemp = [&](const Call& c) { return c.path == temp; };
    const auto isPage = [&](const Call& c) { return c.path == PagePath(); };
    const int copySync = Find(run, "fsync", isTemp, FindLast(run, "write", isTemp) + 1);
    const int firstPageWrite = Find(run, "write", isPage);
    const int lastPageWrite = FindLast(run, "write", isPage);
    const int pageSync = Find(run, "fsync", isPage, lastPageWrite + 1);
    const int removed = Find(run, "unlink", [&](const Call& c) { return c.path == copy; });

    EXPECT_GE(copySync, 0) << "the copy is not synced after its last write";
    EXPECT_LT(copySync, named) << "the copy is named final before it is synced";
    EXPECT_GT(Find(run, "fsync", [&](const Call& c) { return c.path == m_state.Folder().string(); }, named), named)
        << "the folder of copies is not synced after the copy is named";
    EXPECT_LT(named, firstPageWrite) << "the page changes before its copy is whole";
    EXPECT_LT(Find(run, "fallocate", isPage), firstPageWrite) << "the page's length is not reserved first";
    EXPECT_GE(pageSync, 0) << "the page is not synced after its last write";
    EXPECT_LT(pageSync, removed) << "the copy goes before the page is synced";
    EXPECT_TRUE(Page() == m_new);
    EXPECT_EQ(Copies(), std::vector<std::string>{});
}

// Putting a torn page right: its old bytes are synced before the copy goes.
TEST_F(WriteOrderTest, ARepairedPageIsSyncedBeforeItsCopyGoes)
{
    Link();
    const std::string torn = m_new.substr(0, 70000) + m_old.substr(70000);
    WriteBytes(m_dir / "index.htm", torn);
    const fs::path copy = m_state.Folder() / RecoveryCopyName(m_dir / "index.htm", m_old, m_new);
    WriteBytes(copy, m_old);

    const ProbeRun run = Probe("third\n");
    ASSERT_EQ(run.out, "written\n");

    const auto isPage = [&](const Call& c) { return c.path == PagePath(); };
    const int removed = Find(run, "unlink", [&](const Call& c) { return c.path == copy.string(); });
    ASSERT_GE(removed, 0);
    const int restored = Find(run, "write", isPage);
    EXPECT_LT(restored, removed);
    EXPECT_LT(Find(run, "fsync", isPage, restored + 1), removed) << "the copy goes before the repaired page is synced";
    EXPECT_EQ(run.err, "\"" + PagePath() +
                           "\" was left damaged by a write that did not finish; it was repaired from the copy made "
                           "before that write\n");
    EXPECT_EQ(Page(), "third\n");
}

// Killed at every step of a write, by rename or in place: the page is old or new, or torn
// with its old bytes in a copy; the next write exits 0 and leaves the page it writes, and
// nothing else: no new file, no copy.
TEST_F(WriteOrderTest, AKillAtEveryStepIsPutRightByTheNextWrite)
{
    for (const bool bInPlace : {false, true}) {
        SCOPED_TRACE(bInPlace ? "in place" : "by rename");
        if (bInPlace)
            Link();
        int nSteps = 0;
        for (int step = 1;; ++step) {
            SCOPED_TRACE("killed at call " + std::to_string(step));
            WriteBytes(m_dir / "index.htm", m_old);
            const ProbeRun killed = Probe(m_new, {{"KORVALENT_SHIM_KILL_AT", std::to_string(step)}});
            if (!killed.bKilled) {
                EXPECT_EQ(killed.out, "written\n");
                break;
            }
            ++nSteps;
            const std::string page = Page();
            if (page != m_old && page != m_new) {
                std::vector<std::string> finals;
                for (const std::string& name : Copies()) {
                    if (name.starts_with("page-"))
                        finals.push_back(name);
                }
                ASSERT_EQ(finals.size(), 1u) << "a torn page without its copy";
                EXPECT_TRUE(ReadBytes(m_state.Folder() / finals[0]) == m_old);
            }

            const ProbeRun next = Probe("third\n");

            EXPECT_EQ(next.status, 0) << next.out;
            EXPECT_EQ(Page(), "third\n");
            EXPECT_EQ(Copies(), std::vector<std::string>{});
            EXPECT_EQ(ListFolder(m_dir.path()), bInPlace ? (std::vector<std::string>{"index.htm", "link.htm"})
                                                           : std::vector<std::string>{"index.htm"});
        }
        EXPECT_GE(nSteps, 4);
        std::cout << nSteps << " steps\n";
    }
}

// The faults of the file system: each is met, and the page is as it must be.
TEST_F(WriteOrderTest, FaultsOfTheFileSystemLeaveTheOldPageOrTheNewOne)
{
    const std::string cannot = "Cannot write \"" + PagePath() + "\": ";
    struct Row {
        const char* name;
        bool bInPlace;
        std::string fault;
        std::string out;     // the probe's report
        bool bNew;           // the page is the new one; else the old one
    };
    const Row rows[] = {
        // A failed write in place puts the old bytes back and cuts the page to its old length:
        // the fifth write of 64 KB has taken the page past the old 200 KB.
        {"a write over the page fails", true, "write:index.htm:5:EIO", cannot + "Input/output error.\n", false},
        {"the page's sync fails", true, "fsync:index.htm:1:EIO", cannot + "Input/output error.\n", false},
        // A file system that keeps no extended attributes has none to copy.
        {"listing the attributes is not supported", false, "llistxattr:index.htm:0:ENOTSUP", "written\n", true},
        {"listing the attributes fails", false, "llistxattr:index.htm:0:EIO",
         cannot + "its extended attributes could not be read (Input/output error); nothing was written.\n", false},
        // A full disk at the reservation, before a byte changes.
        {"the reservation fails", true, "fallocate:index.htm:1:ENOSPC", cannot + "No space left on device.\n", false},
        {"the new file's sync fails", false, "fsync:.tmp:1:EIO", cannot + "Input/output error.\n", false},
    };
    std::string longer = m_new + m_new;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.bInPlace && !fs::exists(m_dir / "link.htm"))
            Link();
        if (!row.bInPlace && fs::exists(m_dir / "link.htm"))
            fs::remove(m_dir / "link.htm");
        WriteBytes(m_dir / "index.htm", m_old);

        const ProbeRun run = Probe(longer, {{"KORVALENT_SHIM_FAULT", row.fault}});

        EXPECT_EQ(run.out, row.out);
        EXPECT_TRUE(Page() == (row.bNew ? longer : m_old)) << Page().size() << " bytes";
        EXPECT_EQ(Copies(), std::vector<std::string>{});
    }
}

// Killed just after the page's length is reserved: the reservation changed nothing, so the
// page is the old one whole, its length too.
TEST_F(WriteOrderTest, AKillAfterTheReservationLeavesThePageAsItWas)
{
    Link();
    const ProbeRun killed = Probe(m_new + m_new, {{"KORVALENT_SHIM_FAULT", "fallocate:index.htm:1:killafter"}});
    ASSERT_TRUE(killed.bKilled);
    EXPECT_TRUE(Page() == m_old) << Page().size() << " bytes";

    const ProbeRun next = Probe("third\n");
    EXPECT_EQ(next.out, "written\n");
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(Copies(), std::vector<std::string>{});
}

}  // namespace
