// SPDX-License-Identifier: MIT
#include "platform/SafeFile.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "platform/PageLock.h"
#include "tests/platform/PageWriteSupport.h"

namespace {

using namespace pagewrite;

// A page of 10 MB in an immutable folder, rewritten in place by a child process.
class RewriteInPlaceSignals : public ::testing::Test {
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
            platform::WriteFileSafely(m_dir.Program("index.htm"), Writer(m_new), failure);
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
TEST_F(RewriteInPlaceSignals, ASignalWaitsUntilThePageIsWhole)
{
    if (!Immutable())
        GTEST_SKIP() << "this machine cannot make the folder immutable (chattr +i needs root and ext4 or the like)";
    for (const int nSignal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(nSignal));
        const int status = SignalChildAtFileEvent(m_state.Folder(), IN_CREATE, ".page-", nSignal, Rewrite());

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

// The copies of the folder of copies that have their final name.
std::vector<std::string> FinalCopies(const fs::path& folder)
{
    std::vector<std::string> copies;
    for (const std::string& name : ListFolder(folder)) {
        if (name.starts_with("page-"))
            copies.push_back(name);
    }
    return copies;
}

// SIGKILL cannot be held back: killed as the copy is begun, or as the page's bytes begin to
// change, the page is the old one, the new one, or torn with its old bytes in a copy, which
// has its final name only once it is whole. The next write puts it right before anything
// else: a page whole in either version loses the copy without a word, a torn one gets its old
// bytes back and says so, and an unfinished copy goes. The private directory that the killed
// process left goes with the next process that makes one of its own.
TEST_F(RewriteInPlaceSignals, AKillIsPutRightByTheNextWrite)
{
    if (!Immutable())
        GTEST_SKIP() << "this machine cannot make the folder immutable (chattr +i needs root and ext4 or the like)";
    int nTorn = 0;
    int nCopies = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Killed as the copy is begun, or as the page's bytes begin to change.
        const int status = round % 2 == 0
                               ? SignalChildAtFileEvent(m_state.Folder(), IN_CREATE, ".page-", SIGKILL, Rewrite())
                               : SignalChildAtFileEvent(m_dir.path(), IN_MODIFY, "index.htm", SIGKILL, Rewrite());
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        const std::string page = ReadBytes(m_dir / "index.htm");
        const std::vector<std::string> copies = FinalCopies(m_state.Folder());
        EXPECT_EQ(ListFolder(m_dir.path()), std::vector<std::string>{"index.htm"});
        // The killed process's private directory, with the new page rendered in it, stays
        // until the next process that makes one of its own.
        EXPECT_EQ(ListFolder(m_private.Folder()).size(), 1u);
        const bool bTorn = page != m_old && page != m_new;
        if (bTorn) {
            ++nTorn;
            ASSERT_EQ(copies.size(), 1u) << "a torn page without its copy";
            EXPECT_TRUE(ReadBytes(m_state.Folder() / copies[0]) == m_old);
        }
        nCopies += copies.empty() ? 0 : 1;

        // A write whose writer fails: what is left is what putting the page right did.
        const std::string said = RunInChild([] { return true; }, [&] {
            std::string repaired;
            platform::PageWriting settings;
            settings.onRepaired = [&repaired](const AfxMessage& notice) { repaired = EnglishStr(notice); };
            platform::SetPageWriting(settings);
            AfxMessage failure;
            (void)platform::WriteFileSafely(
                m_dir.Program("index.htm"),
                [](CArchive&) { throw CFileException(CFileException::hardIO, EIO, "elsewhere"); }, failure);
            return repaired;
        });
        EXPECT_TRUE(ReadBytes(m_dir / "index.htm") == (bTorn ? m_old : page));
        EXPECT_EQ(said, bTorn ? "\"" + m_dir.Program("index.htm").str() +
                                    "\" was left damaged by a write that did not finish; it was repaired from the copy "
                                    "made before that write"
                              : std::string());
        EXPECT_EQ(ListFolder(m_state.Folder()), std::vector<std::string>{});
        EXPECT_EQ(ListFolder(m_private.Folder()), std::vector<std::string>{});

        EXPECT_EQ(RunInChild([] { return true; }, [&] {
                      const WriteOutcome outcome = Write(m_dir.Program("index.htm"), m_new);
                      return outcome.bWritten ? std::string("written") : EnglishStr(outcome.failure);
                  }),
                  "written");
        EXPECT_TRUE(ReadBytes(m_dir / "index.htm") == m_new);
        EXPECT_EQ(ListFolder(m_state.Folder()), std::vector<std::string>{});
        m_flags.reset();
        WriteBytes(m_dir / "index.htm", m_old);
        m_flags = std::make_unique<InodeFlags>(m_dir.path(), FS_IMMUTABLE_FL);
    }
    std::cout << "torn pages: " << nTorn << ", copies left: " << nCopies << " of 6 kills\n";
}

}  // namespace
