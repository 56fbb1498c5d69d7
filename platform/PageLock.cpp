// SPDX-License-Identifier: MIT
#include "platform/PageLock.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "framework/CFile.h"
#include "platform/RecoveryCopy.h"

namespace platform {

namespace {

// Guards both the settings and the map of holds. It is locked only for short reads and changes,
// not across flock tries, sleeps or callbacks, so that other threads can take or drop a page's
// lock while one waits.
std::mutex g_mutex;
PageWriting g_settings;

// The folders whose lock this process holds: how many PageLocks count on each, and the
// descriptor that holds it.
struct Hold {
    int fd = -1;
    int nCount = 0;
};
// Keyed by device and inode, so that two paths to one folder share a hold. Callers have g_mutex
// locked.
std::map<std::pair<unsigned long long, unsigned long long>, Hold>& Holds()
{
    static std::map<std::pair<unsigned long long, unsigned long long>, Hold> holds;
    return holds;
}

PageWriting Settings()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    return g_settings;
}

// "/d/a.htm" gives "/d", "/a.htm" gives "/", and "a.htm" gives ".".
std::string FolderOf(const std::string& native)
{
    const std::size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : native.substr(0, slash);
}

}  // namespace

void SetPageWriting(PageWriting settings)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_settings = std::move(settings);
}

PageLock::PageLock(const CString& strPagePath)
{
    // A copy, so that the callbacks run with g_mutex free: one that called SetPageWriting would
    // otherwise deadlock.
    const PageWriting settings = Settings();
    int fd = ::open(FolderOf(AfxNativePath(strPagePath)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        m_bHeld = true;  // nothing to lock; the write that follows says what is wrong
        return;
    }
    m_nDev = static_cast<unsigned long long>(st.st_dev);
    m_nIno = static_cast<unsigned long long>(st.st_ino);

    const auto started = std::chrono::steady_clock::now();
    bool bNoticed = false;
    // Called after a failed try by both loops below. They share the start time and bNoticed, so
    // the notice goes out at most once per object, after at most about 60 tries (3000 ms at 50 ms
    // each).
    const auto wait = [&]() -> bool {
        if (!settings.bWait) {
            m_failure = AfxMessage(AfxMsg::PageBusyNoWait, {strPagePath});
            return false;
        }
        if (!bNoticed && std::chrono::steady_clock::now() - started >= kNoticeAfter) {
            bNoticed = true;
            if (settings.onWaiting)
                settings.onWaiting(AfxMessage(AfxMsg::PageBusy, {strPagePath}));
        }
        if (settings.whileWaiting)
            settings.whileWaiting();
        std::this_thread::sleep_for(kTryEvery);
        return true;
    };

    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        // Trying flock on the new descriptor instead would wait for this process's own lock, since
        // a flock belongs to the open file, not to the process.
        if (const auto it = Holds().find({m_nDev, m_nIno}); it != Holds().end()) {
            ++it->second.nCount;
            m_bCounted = true;
        }
    }
    if (m_bCounted) {
        ::close(fd);
    } else {
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                {
                    const std::lock_guard<std::mutex> lock(g_mutex);
                    // Overwrites no live hold: the last owner closes its descriptor and erases its
                    // entry under one locking of g_mutex, so the entry is gone by now.
                    Holds()[{m_nDev, m_nIno}] = Hold{fd, 1};
                }
                m_bCounted = true;
                if (bNoticed && settings.onWaited)
                    settings.onWaited();
                break;
            }
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK) {
                ::close(fd);
                m_bHeld = true;  // a file system without locks: written as before there were any
                return;
            }
            if (!wait()) {
                ::close(fd);
                return;
            }
        }
    }
    m_bHeld = true;

    // The page is put right before anyone reads it for this write.
    for (;;) {
        std::optional<AfxMessage> repaired;
        bool bBusy = false;
        AfxMessage failure;
        if (RepairPage(strPagePath, failure, repaired, bBusy)) {
            if (repaired && settings.onRepaired)
                settings.onRepaired(*repaired);
            return;
        }
        if (!bBusy || !wait()) {
            // When busy, wait() has already set the message, and RepairPage gave none.
            if (!bBusy)
                m_failure = std::move(failure);
            // m_bCounted stays set, so the destructor still drops the folder's lock.
            m_bHeld = false;
            return;
        }
    }
}

PageLock::~PageLock()
{
    if (!m_bCounted)
        return;
    const std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = Holds().find({m_nDev, m_nIno});
    // The descriptor stays open until the last count goes; closing it releases the flock.
    if (it == Holds().end() || --it->second.nCount > 0)
        return;
    ::close(it->second.fd);
    Holds().erase(it);
}

}  // namespace platform
