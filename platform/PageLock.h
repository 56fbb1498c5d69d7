// SPDX-License-Identifier: MIT
#pragma once
// The lock that every read-modify-write of a page holds: an exclusive advisory lock (flock)
// on the page's folder, which stays the same object while the page is replaced and makes no
// file in the user's folder. It is taken before the page is read and held until the page is
// written; a second writer, in this process or in another (of another PID namespace too),
// waits for it. Readers take none: a page is replaced whole, and one rewritten in place is
// read from its copy meanwhile (PageRead.h).
//
// Once the lock is held, a page that a rewrite in place left unfinished is put right first
// (RecoveryCopy.h), so that what is read and written is a whole page. Taking the lock again
// in the same process, for the same folder, only counts: the page writer takes it too, for
// the callers that did not.

#include <chrono>
#include <functional>

#include "framework/CString.h"
#include "framework/Messages.h"

namespace platform {

// How this process waits for a page that another Korvalent is writing, and what it tells the
// user on the way; each program sets it once (the window: its status bar and message boxes;
// korvalent-cli: standard error and --no-wait).
struct PageWriting {
    bool bWait = true;  // false: a page that another process is writing fails at once
    // Said once, after kNoticeAfter of waiting: AfxMsg::PageBusy; onWaited when the wait that
    // it announced is over.
    std::function<void(const AfxMessage&)> onWaiting;
    std::function<void()> onWaited;
    // A page put right before it is written: AfxMsg::PageRepaired.
    std::function<void(const AfxMessage&)> onRepaired;
    // Called between two tries (every kTryEvery), so that a window keeps painting.
    std::function<void()> whileWaiting;
};
void SetPageWriting(PageWriting settings);

inline constexpr std::chrono::milliseconds kNoticeAfter{3000};
inline constexpr std::chrono::milliseconds kTryEvery{50};

class PageLock {
public:
    // Takes the lock of the folder of strPagePath, waiting as set, then puts the page right
    // if a rewrite in place left it unfinished. Not held (Failure() says why) when another
    // process writes the page and no waiting is set (AfxMsg::PageBusyNoWait), or when the page
    // could not be put right. A folder that cannot be opened to be locked (one without read
    // permission) is written without the lock.
    explicit PageLock(const CString& strPagePath);
    PageLock(const PageLock&) = delete;
    PageLock& operator=(const PageLock&) = delete;
    ~PageLock();

    [[nodiscard]] bool IsHeld() const { return m_bHeld; }
    [[nodiscard]] const AfxMessage& Failure() const { return m_failure; }

private:
    bool m_bHeld = false;
    bool m_bCounted = false;  // this object counts in the process's hold of the folder
    unsigned long long m_nDev = 0;
    unsigned long long m_nIno = 0;
    AfxMessage m_failure;
};

}  // namespace platform
