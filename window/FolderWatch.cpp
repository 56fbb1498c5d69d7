// SPDX-License-Identifier: MIT
#include "window/FolderWatch.h"

#include <QFile>

#include <algorithm>
#include <exception>
#include <sys/stat.h>
#include <utility>

#include "framework/CFile.h"
#include "issue/IssueFolder.h"

// Turns bursts of directory change signals into single background scans and hands each result to
// the interface thread. A signal arms two timers; whichever fires first starts a worker thread,
// which queues its result back to this object, where it is kept until taken. One worker runs at a
// time, and a change during its run is remembered for another scan. A session number, raised
// whenever watching stops or moves to another folder, tells stale results from current ones.
FolderWatch::FolderWatch()
{
    m_quiet.setSingleShot(true);
    m_longest.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &FolderWatch::StartScan);
    connect(&m_longest, &QTimer::timeout, this, &FolderWatch::StartScan);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatch::OnPathChanged);
}

FolderWatch::~FolderWatch()
{
    // The thread uses this object to post its result, so it must end before the members go.
    JoinWorker();
}

FolderWatch::Identity FolderWatch::IdentityOf(const std::string& strNative)
{
    struct stat st {};
    if (::stat(strNative.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    // Device and inode together identify a directory whatever its path; a failed lookup leaves
    // bKnown false and so equals no known identity.
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino), true};
}

void FolderWatch::Follow(const CString& strFolder, Names listed)
{
    // Must come first: it retires the old session and its watched paths before the members
    // describe the new folder.
    Stop();
    m_strFolder = strFolder;
    m_strNative = AfxNativePath(strFolder);
    m_pListed = std::move(listed);
    m_identity = IdentityOf(m_strNative);
    m_folderPath = QFile::decodeName(QByteArray::fromStdString(m_strNative));
    const std::size_t slash = m_strNative.find_last_of('/');
    m_parentPath.clear();
    // "/a/b" gives "/a", "/a" gives "/", and "/" itself has no parent to watch.
    if (slash != std::string::npos && m_strNative.size() > 1)
        m_parentPath = QFile::decodeName(QByteArray::fromStdString(slash == 0 ? "/" : m_strNative.substr(0, slash)));
    if (!m_identity.bKnown || !m_watcher.addPath(m_folderPath))
        return;
    // The parent tells when the folder itself is renamed: the folder's own watch does not.
    if (!m_parentPath.isEmpty())
        m_watcher.addPath(m_parentPath);
    m_bWatching = true;
}

void FolderWatch::SetListed(Names listed, std::vector<CString> oldTable, Names oldListed)
{
    m_pListed = std::move(listed);
    std::vector<CString>().swap(m_oldTable);
    m_oldTable = std::move(oldTable);
    m_pOldListed = std::move(oldListed);
}

void FolderWatch::Stop()
{
    // A running scan is not interrupted: started in session 4, it reports 4, finds 5 and is
    // dropped.
    ++m_nSession;
    m_bWatching = false;
    m_bAgain = false;
    m_rescan.reset();
    m_quiet.stop();
    m_longest.stop();
    const QStringList watched = m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
}

void FolderWatch::ScanLater()
{
    if (m_bWatching)
        Schedule(kBusyRetryMs);
}

std::optional<FolderWatch::Rescan> FolderWatch::TakeRescan()
{
    std::optional<Rescan> rescan = std::move(m_rescan);
    // Moving from an optional leaves it engaged, so without the reset a second call would return
    // an emptied rescan.
    m_rescan.reset();
    return rescan;
}

void FolderWatch::OnPathChanged(const QString& path)
{
    if (!m_bWatching)
        return;
    // A change of the parent matters only where it took the folder away.
    if (path == m_parentPath && path != m_folderPath && IdentityOf(m_strNative) == m_identity)
        return;
    Schedule(kQuietMs);
}

void FolderWatch::Schedule(int nQuietMs)
{
    // Restarts the quiet time, while the longest wait keeps running: changes every 100 ms from 0
    // are scanned at 2000. A change 100 ms after a busy retry brings that scan forward, to 300
    // instead of 1000.
    m_quiet.start(nQuietMs);
    if (!m_longest.isActive())
        m_longest.start(std::max(nQuietMs, kLongestWaitMs));
}

void FolderWatch::StartScan()
{
    m_quiet.stop();
    m_longest.stop();
    if (!m_bWatching)
        return;
    if (m_bScanning) {
        m_bAgain = true;
        return;
    }
    // Assigning to a std::thread that is still joinable would terminate the program.
    JoinWorker();
    // The thread gets copies of all it needs and hands back what it made: it touches nothing
    // of this object but the queue of the interface thread's events.
    auto scan = [this, nSession = m_nSession, strFolder = m_strFolder, strNative = m_strNative,
                 identity = m_identity, pBase = m_pListed, oldTable = std::move(m_oldTable),
                 pOldListed = std::move(m_pOldListed)]() mutable {
        std::vector<CString>().swap(oldTable);
        pOldListed.reset();
        auto pRescan = std::make_shared<Rescan>();
        if (IdentityOf(strNative) != identity) {
            pRescan->bGone = true;
        } else {
            CString strPath = strFolder;
            pRescan->found = issue::ScanFolder(strPath);
            const std::vector<CString>& names = pRescan->found.names;
            pRescan->pBase = pBase;
            pRescan->edits = issue::DiffNameLists(pBase ? *pBase : std::vector<CString>(), names);
            pRescan->pNames = std::make_shared<const std::vector<CString>>(names);
            pRescan->nArticles = issue::CountArticles(names);
        }
        QMetaObject::invokeMethod(
            this, [this, nSession, pRescan] { OnScanDone(nSession, pRescan); }, Qt::QueuedConnection);
    };
    m_oldTable.clear();
    try {
        m_worker = std::thread(std::move(scan));
        m_bScanning = true;
    } catch (const std::exception&) {
        // No thread to be had now: the scan is tried again later.
        Schedule(kBusyRetryMs);
    }
}

void FolderWatch::OnScanDone(unsigned nSession, const std::shared_ptr<Rescan>& pRescan)
{
    m_bScanning = false;
    JoinWorker();
    // A change that came during the scan, of this folder or of one followed since, is
    // scanned in its turn.
    if (m_bAgain) {
        m_bAgain = false;
        Schedule(kQuietMs);
    }
    if (nSession != m_nSession)
        return;
    // Stop clears m_rescan and both timers, so it must precede storing the result; it also cancels
    // a scan scheduled just above.
    if (pRescan->bGone)
        Stop();
    m_rescan = std::move(*pRescan);
    emit Rescanned();
}

void FolderWatch::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}
