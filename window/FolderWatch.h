// SPDX-License-Identifier: MIT
#pragma once
// FolderWatch: the chosen issue folder, watched for names that come, go or are renamed
// (QFileSystemWatcher, over inotify here), and scanned again off the interface thread so
// that a folder of many names never holds the window up.
//
// A change in the folder starts a quiet time: every further change starts it again, so that
// a burst of changes (a thousand articles copied in) gives one scan, and a run that never
// stops is scanned at the latest kLongestWaitMs after it began. The scan is the folder list's
// own (issue::ScanFolder, the same order and the same names left out), made on a thread of its
// own; a change during a scan gives one more scan after it. The scan comes back to the
// interface thread with the edits that turn the names listed into the names found
// (issue::DiffNameLists), computed on that thread too, so the list changes by the names that
// changed only.
//
// The folder is the one that was chosen, not whatever is at its path later: the parent folder
// is watched as well, and a folder that is removed, renamed or replaced by another of the
// same name is reported as gone, after which nothing is watched.

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/CString.h"
#include "platform/FolderScan.h"
#include "issue/NameListDiff.h"

class FolderWatch : public QObject {
    Q_OBJECT
public:
    using Names = std::shared_ptr<const std::vector<CString>>;

    struct Rescan {
        bool bGone = false;     // the folder chosen is no longer there: nothing else is set
        platform::FileFindResult found;   // the scan
        Names pNames;           // found.names, shared: what the next rescan's edits start from
        Names pBase;            // the names that the edits start from
        issue::NameListEdits edits;
        int nArticles = 0;      // the names found other than the contents page's
    };

    // How long the folder must stay quiet after a change before it is scanned; how long a run
    // of changes may put the scan off; how long a scan that could not be taken (the window was
    // busy) waits before it is made again.
    static constexpr int kQuietMs = 200;
    static constexpr int kLongestWaitMs = 2000;
    static constexpr int kBusyRetryMs = 1000;

    FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    // Waits for a scan that is running.
    ~FolderWatch() override;

    // Watches the folder strFolder (a program path, as the folder chooser gives it) from now
    // on, as it is now; listed: the names the list shows, which the next rescan's edits start
    // from. A scan of the folder watched before that has not come back is dropped. A folder
    // that cannot be watched (it is not there) is not.
    void Follow(const CString& strFolder, Names listed);
    // The names the list shows now, after it took a rescan: what the next edits start from.
    // The table and the names it held before come with them, to be freed on the scanning
    // thread: freeing a hundred thousand names takes the interface thread tens of
    // milliseconds.
    void SetListed(Names listed, std::vector<CString> oldTable, Names oldListed);
    // Watches nothing; a scan that has not come back is dropped.
    void Stop();
    // Scans the folder again, kBusyRetryMs from now, as after a change: for a rescan that came
    // while the window could not take it.
    void ScanLater();
    // The rescan that Rescanned announced; nothing once it has been taken.
    [[nodiscard]] std::optional<Rescan> TakeRescan();

signals:
    // A rescan is ready (TakeRescan), on the interface thread.
    void Rescanned();

private:
    struct Identity {
        unsigned long long nDevice = 0;
        unsigned long long nInode = 0;
        bool bKnown = false;
        [[nodiscard]] bool operator==(const Identity&) const = default;
    };
    [[nodiscard]] static Identity IdentityOf(const std::string& strNative);

    void OnPathChanged(const QString& path);
    void Schedule(int nQuietMs);
    void StartScan();
    void OnScanDone(unsigned nSession, const std::shared_ptr<Rescan>& pRescan);
    void JoinWorker();

    QFileSystemWatcher m_watcher;
    QTimer m_quiet;
    QTimer m_longest;
    CString m_strFolder;
    std::string m_strNative;  // the folder's path on disk
    QString m_folderPath;     // as the watcher has it
    QString m_parentPath;     // its parent's, empty for the root
    Identity m_identity;
    Names m_pListed;
    bool m_bWatching = false;
    unsigned m_nSession = 0;  // counts Follow and Stop: a scan of an earlier one is dropped
    std::thread m_worker;
    bool m_bScanning = false;
    bool m_bAgain = false;    // a change came during the scan
    std::optional<Rescan> m_rescan;
    // What the next scan's thread frees before it scans.
    std::vector<CString> m_oldTable;
    Names m_pOldListed;
};
