// SPDX-License-Identifier: MIT
#include "platform/WriteWay.h"

#include <gtest/gtest.h>

namespace {

using platform::FolderState;
using platform::PageState;
using platform::WriteWay;

// Every state of the folder and the page that decides the way, for a user (1000) and for
// the superuser; the writes themselves are tried in ReplaceByRenameTest and
// RewriteInPlaceTest.
TEST(WriteWay, EachFolderAndPageStateLeadsToItsWay)
{
    constexpr uid_t kUser = 1000;
    constexpr uid_t kOther = 1001;
    // The four values are whether the page exists, its number of hard links, its owner, and
    // whether a new file could be given the same owner and group.
    const PageState mine{true, 1, kUser, true};
    const PageState others{true, 1, kOther, true};
    const PageState none{false, 0, 0, true};
    // The default state is a folder with no obstacle: the first row expects a rename in it. The
    // other folder states are built from it.
    const FolderState plain{};
    struct Row {
        const char* name;
        PageState page;
        FolderState folder;
        uid_t euid;
        WriteWay way;
    };
    // Applies one change to a default FolderState and returns it, so that each named state is
    // const and differs from plain only in the fields its lambda sets.
    const auto folder = [](auto change) {
        FolderState state;
        change(state);
        return state;
    };
    const FolderState appendOnly = folder([](FolderState& f) { f.bAppendOnlyOrImmutable = true; });
    const FolderState readOnly = folder([](FolderState& f) { f.bWritable = false; });
    const FolderState refusing = folder([](FolderState& f) { f.bRefusesReplacement = true; });
    // In a sticky folder only the owner of the file, the owner of the folder or the superuser may
    // rename over a file. With folder and page both owned by 1001, user 1000 is none of these and
    // must rewrite in place; a page owned by 1000 can be replaced.
    const FolderState stickyOfOther = folder([](FolderState& f) {
        f.bSticky = true;
        f.owner = kOther;
    });
    const FolderState stickyOfMine = folder([](FolderState& f) {
        f.bSticky = true;
        f.owner = kUser;
    });
    // A missing page leads to ReplaceByRename even in a read-only or refusing folder, as there is
    // nothing to rewrite in place. For euid 0 the sticky bit no longer matters, but an append-only
    // or immutable folder still does.
    const Row rows[] = {
        {"a page in a folder that allows everything", mine, plain, kUser, WriteWay::ReplaceByRename},
        {"another user's page, which the superuser gives to a new file", others, plain, 0, WriteWay::ReplaceByRename},
        {"a page whose owner and group a new file could not have", PageState{true, 1, kOther, false}, plain, kUser,
         WriteWay::RewriteInPlace},
        {"a new page", none, plain, kUser, WriteWay::ReplaceByRename},
        {"a new page in a folder that takes no new file fails as a new file", none, readOnly, kUser,
         WriteWay::ReplaceByRename},
        {"a new page in a folder that refuses one fails as a new file", none, refusing, kUser,
         WriteWay::ReplaceByRename},
        {"a page with a second hard link", PageState{true, 2, kUser, true}, plain, kUser, WriteWay::RewriteInPlace},
        {"an append-only or immutable folder", mine, appendOnly, kUser, WriteWay::RewriteInPlace},
        {"a folder its user may not write", mine, readOnly, kUser, WriteWay::RewriteInPlace},
        {"a folder that refused the new file or the rename", mine, refusing, kUser, WriteWay::RewriteInPlace},
        {"a sticky folder of another user, another user's page", others, stickyOfOther, kUser,
         WriteWay::RewriteInPlace},
        {"a sticky folder of another user, the user's own page", mine, stickyOfOther, kUser,
         WriteWay::ReplaceByRename},
        {"the user's own sticky folder, another user's page", others, stickyOfMine, kUser,
         WriteWay::ReplaceByRename},
        {"a sticky folder for the superuser", others, stickyOfOther, 0, WriteWay::ReplaceByRename},
        {"an immutable folder for the superuser too", others, appendOnly, 0, WriteWay::RewriteInPlace},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The states and the user id are passed in as values, so the superuser's rows need no
        // special rights to run.
        EXPECT_EQ(platform::ChooseWriteWay(row.page, row.folder, row.euid), row.way);
    }
}

}  // namespace
