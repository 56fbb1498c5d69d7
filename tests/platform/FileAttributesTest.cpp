// SPDX-License-Identifier: MIT
#include "platform/SafeFile.h"

#include <cstdlib>
#include <vector>

#include "tests/platform/PageWriteSupport.h"

namespace {

using namespace pagewrite;

TEST(FileAttributes, TheNewPageKeepsTheOldPagesAclAndExtendedAttributes)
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
TEST(FileAttributes, AnAttributeThatCannotBeKeptStopsTheWrite)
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

// A page shared with others keeps whose it is: a new file of this user could not have the
// page's owner, or a group the user is not in, so such a page is rewritten in place, and a
// co-editor's group keeps its access. A page that a new file can carry is replaced by one.
TEST(FileAttributes, ThePagesOwnerAndGroupStayWhoeverWritesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give the page to others and write as nobody";
    struct Row {
        const char* name;
        uid_t owner;
        gid_t group;
        bool bSameInode;
    };
    const Row rows[] = {
        {"a co-editor's page", 0, 0, true},
        {"the user's page in a group the user is not in", kNobody, 0, true},
        {"the user's own page in the user's group", kNobody, 65534, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const StateHome state(kNobody);
        TempDir dir;
        WriteBytes(dir / "index.htm", kOldPage);
        GiveToNobody(dir.path());
        ASSERT_EQ(::chown((dir / "index.htm").c_str(), row.owner, row.group), 0);
        ::chmod((dir / "index.htm").c_str(), 0666);
        const ino_t inode = InodeOf(dir / "index.htm");

        EXPECT_EQ(WriteAsNobody(dir.Program("index.htm"), "new\n"), "written");

        struct stat st {};
        ASSERT_EQ(::stat((dir / "index.htm").c_str(), &st), 0);
        EXPECT_EQ(ReadBytes(dir / "index.htm"), "new\n");
        EXPECT_EQ(st.st_uid, row.owner);
        EXPECT_EQ(st.st_gid, row.group);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        EXPECT_EQ(st.st_ino == inode, row.bSameInode);
    }
}

}  // namespace
