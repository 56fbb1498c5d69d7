// SPDX-License-Identifier: MIT
#include "platform/SafeFile.h"

#include <iostream>
#include <memory>
#include <vector>

#include "tests/platform/PageWriteSupport.h"

namespace {

using namespace pagewrite;

TEST(RewriteInPlace, ReadOnlyFolderRewritesThePageInPlace)
{
    const StateHome state(kNobody);
    TempDir dir;
    WriteBytes(dir / "index.htm", kOldPage);
    GiveToNobody(dir.path());
    ::chmod(dir.path().c_str(), 0555);
    const ino_t inode = InodeOf(dir / "index.htm");

    EXPECT_EQ(WriteAsNobody(dir.Program("index.htm"), "new\n"), "written");

    EXPECT_EQ(ReadBytes(dir / "index.htm"), "new\n");
    EXPECT_EQ(InodeOf(dir / "index.htm"), inode);
}

TEST(RewriteInPlace, InPlaceRewriteOnAFullDiskFailsBeforeAnOldByteChanges)
{
    const StateHome state(kNobody);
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
    const StateHome state(c.bAsNobody ? kNobody : ::geteuid());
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

TEST(RewriteInPlace, FoldersThatTakeNoRenameAndLinkedPagesAreRewrittenInPlace)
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
TEST(RewriteInPlace, AnAppendOnlyFolderRewritesThePageInPlace)
{
    if (!RewritesInPlace(FolderFlagsCase("an append-only folder (chattr +a)", FS_APPEND_FL)))
        GTEST_SKIP() << "this machine cannot make the folder append-only (chattr +a needs root and ext4 or the like)";
}

TEST(RewriteInPlace, AnImmutableFolderRewritesThePageInPlace)
{
    if (!RewritesInPlace(FolderFlagsCase("an immutable folder (chattr +i)", FS_IMMUTABLE_FL)))
        GTEST_SKIP() << "this machine cannot make the folder immutable (chattr +i needs root and ext4 or the like)";
}

TEST(RewriteInPlace, AnotherUsersPageInAStickyFolderIsRewrittenInPlace)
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

}  // namespace
