// SPDX-License-Identifier: MIT
// Another Korvalent writing the page: the window's write waits for it, says so in the status
// bar after a few seconds, keeps painting meanwhile, and then writes the page.

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/window/ContentsFixture.h"

namespace contents_test {
namespace {

// This file's tests, on the window with a folder chosen (ContentsFixture).
class PageBusyTest : public ContentsFixture {};

TEST_F(PageBusyTest, TheAutomaticCommandWaitsForAnotherWriterAndSaysSoInTheStatusBar)
{
    WriteArticles();
    ASSERT_TRUE(Start());
    ChooseDir(dir.path());
    // Another writer holds the page's lock: the folder, locked as every writer locks it.
    int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The window keeps running its timers while it waits: this one lets go of the lock once
    // the status bar has said why the window waits.
    std::vector<std::string> said;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::string text = codepage::ToUtf8(Frame()->m_wndStatusBar.GetPaneText(0));
        if (said.empty() || said.back() != text)
            said.push_back(text);
        if (held >= 0 && text.find("другая копия Korvalent") != std::string::npos) {
            ::close(held);
            held = -1;
        }
    });
    QTimer guard;  // a broken test fails instead of waiting for ever
    guard.setSingleShot(true);
    guard.setInterval(30000);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (held >= 0)
            ::close(held);
        held = -1;
    });
    watch.start();
    guard.start();

    Press(ID_MODE_AUTO);
    watch.stop();
    guard.stop();

    // The status bar said why the window waited, once, and says it no longer.
    const std::string notice = "«" + (dir / "index.htm").string() +
                               "» сейчас записывает другая копия Korvalent; программа ждёт, пока она закончит.";
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said[1], notice);
    EXPECT_EQ(std::count(said.begin(), said.end(), notice), 1);
    EXPECT_EQ(Page(), PageHead() + PageEntry("a.htm") + PageEntry("b.htm") + kPageClosing);
    EXPECT_NE(codepage::ToUtf8(Frame()->m_wndStatusBar.GetPaneText(0)), notice);
    EXPECT_TRUE(MessageTexts().empty());
}

}  // namespace
}  // namespace contents_test
