#include "platform/SafeFile.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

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
TEST_F(RewriteInPlaceSignals, AKillLeavesTheOldPageInACopyThatTheNextWriteReports)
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

}  // namespace
