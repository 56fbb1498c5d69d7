// SPDX-License-Identifier: MIT
#include "framework/qt/Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "framework/qt/CWinApp.h"
#include "framework/qt/CWnd.h"
#include "framework/CFile.h"
#include "framework/CodePage.h"
#include "framework/MessageBox.h"
#include "framework/PrivateDir.h"
#include "framework/qt/QtText.h"
#include "framework/qt/WindowLanguage.h"

namespace {

// Gives the program its folder chooser, file opener and help display, each run through a
// replaceable function object. Function-local statics hold these seams and start out with the Qt
// versions defined here; the setters swap them through Replace. AfxBrowseForFolder and
// AfxShellOpen turn Windows-1251 paths into absolute native ones before they call a copy of their
// seam. AfxHtmlHelp first settles which existing help file to show, and may ask the desktop about
// it, before it calls the viewer.
std::optional<std::string> ChooseFolderWithQt(QWidget* pOwner, const QString& title, const QString& startFolder)
{
    // Qt's folder dialog keeps a history of visited folders in its settings when it closes;
    // the program keeps no settings, so they go to the private directory, removed at exit.
    const CString& strPrivate = AfxGetPrivateDir();
    if (!strPrivate.IsEmpty()) {
        const QString dir = afx::ToQString(strPrivate);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
    }
    const QString folder = QFileDialog::getExistingDirectory(pOwner, title, startFolder, QFileDialog::ShowDirsOnly);
    // An empty string is how Qt reports a cancelled dialog.
    if (folder.isEmpty())
        return std::nullopt;
    return folder.toStdString();
}

bool OpenWithDesktop(const QString& absolutePath)
{
    // fromLocalFile takes the whole string as a path, so a '#' or '?' in a file name is not read
    // as URL syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(absolutePath));
}

void ShowHelpWithDesktop(const QString& absolutePath)
{
    OpenWithDesktop(absolutePath);
}

bool AskXdgMime(const QString& mimeType)
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // Blocks the caller, for up to 5 seconds once the program has started. One that runs on is
    // killed and waited for, because a QProcess should not be destroyed while its program is
    // running.
    if (!query.waitForStarted() || !query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    // A normal exit with nothing printed names no default program, so it counts as no.
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

AfxFolderChooser& FolderChooser()
{
    // Made on the first call, so a setter works however early it is called; returned by reference
    // because Replace assigns to it.
    static AfxFolderChooser chooser = ChooseFolderWithQt;
    return chooser;
}

AfxShellOpener& ShellOpener()
{
    static AfxShellOpener opener = OpenWithDesktop;
    return opener;
}

AfxHelpViewer& HelpViewer()
{
    static AfxHelpViewer viewer = ShowHelpWithDesktop;
    return viewer;
}

AfxMimeDefaultQuery& MimeDefaultQuery()
{
    static AfxMimeDefaultQuery query = AskXdgMime;
    return query;
}

template <class F>
F Replace(F& seam, F replacement, F real)
{
    // Moved out first, since the assignment below overwrites it.
    F previous = std::move(seam);
    seam = replacement ? std::move(replacement) : std::move(real);
    return previous;
}

QWidget* OwnerWindow(const CWnd* pOwner)
{
    // The result is null when neither window exists; the dialog then has no parent.
    if (!pOwner || !pOwner->GetSafeHwnd())
        pOwner = AfxGetMainWnd();
    return pOwner && pOwner->GetSafeHwnd() ? pOwner->GetSafeHwnd()->window() : nullptr;
}

}  // namespace

AfxFolderChooser AfxSetFolderChooser(AfxFolderChooser chooser)
{
    return Replace(FolderChooser(), std::move(chooser), AfxFolderChooser(ChooseFolderWithQt));
}

AfxShellOpener AfxSetShellOpener(AfxShellOpener opener)
{
    return Replace(ShellOpener(), std::move(opener), AfxShellOpener(OpenWithDesktop));
}

AfxHelpViewer AfxSetHelpViewer(AfxHelpViewer viewer)
{
    return Replace(HelpViewer(), std::move(viewer), AfxHelpViewer(ShowHelpWithDesktop));
}

AfxMimeDefaultQuery AfxSetMimeDefaultQuery(AfxMimeDefaultQuery query)
{
    return Replace(MimeDefaultQuery(), std::move(query), AfxMimeDefaultQuery(AskXdgMime));
}

std::optional<CString> AfxBrowseForFolder(CWnd* pOwner, const CString& strTitle, const CString& strStart)
{
    // Where the user works: the folder chosen before, else the folder the program was
    // started in.
    QString start = strStart.IsEmpty() ? QString() : QString::fromStdString(AfxNativePath(strStart));
    // A folder that was removed in the meantime, or a path that names a file, is not used as the
    // start.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::currentPath();
    start = QFileInfo(start).absoluteFilePath();
    // A copy, so that the chooser may replace the seam while it runs.
    const AfxFolderChooser chooser = FolderChooser();
    const std::optional<std::string> path = chooser(OwnerWindow(pOwner), afx::ToQString(strTitle), start);
    if (!path)
        return std::nullopt;
    if (std::optional<CString> strPath = codepage::FromUtf8(*path))
        return strPath;
    // FromQString puts '?' for each character that Windows-1251 lacks, so the message can still
    // show the path.
    const QString shown = QString::fromUtf8(path->data(), static_cast<qsizetype>(path->size()));
    AfxShowMessageBox(AfxWindowText(AfxMessage(AfxMsg::FolderUnmappable, {afx::FromQString(shown)})), CString(),
                      MB_OK | MB_ICONWARNING, pOwner);
    return std::nullopt;
}

void AfxShellOpen(const CString& strPath)
{
    if (strPath.IsEmpty())
        return;
    const QString absolutePath = QFileInfo(QString::fromStdString(AfxNativePath(strPath))).absoluteFilePath();
    const AfxShellOpener opener = ShellOpener();
    opener(absolutePath);
}

namespace {

// The first of the help folders that holds the file (a relative path); empty when none does.
QString FindHelpFile(const QString& relativePath)
{
    if (relativePath.isEmpty())
        return QString();
    QStringList folders;
    // applicationDirPath needs an application object; without one, just the folders below are
    // searched.
    if (QCoreApplication::instance()) {
        // Beside the program in a build folder; ../share/korvalent from it wherever an
        // installed tree was unpacked.
        folders << QCoreApplication::applicationDirPath()
                << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/korvalent");
    }
#ifdef KORVALENT_DATADIR
    folders << QStringLiteral(KORVALENT_DATADIR);
#endif
    folders << QDir::currentPath();
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder), relativePath);
        // False for a directory as well as for a missing path, so the search goes on; cleanPath
        // then removes the ".." that the second folder brings in.
        if (file.isFile())
            return QDir::cleanPath(file.absoluteFilePath());
    }
    return QString();
}

}  // namespace

void AfxHtmlHelp(const char* pszFile, const char* pszHtmlGuide)
{
    const QString compiled = FindHelpFile(QString::fromUtf8(pszFile ? pszFile : ""));
    const QString pages = FindHelpFile(QString::fromUtf8(pszHtmlGuide ? pszHtmlGuide : ""));
    // The pages win by default. The desktop is asked only when both files exist, so no query runs
    // when there is nothing to choose.
    QString shown = pages.isEmpty() ? compiled : pages;
    if (!compiled.isEmpty() && !pages.isEmpty()) {
        const AfxMimeDefaultQuery query = MimeDefaultQuery();
        if (query(QStringLiteral("application/vnd.ms-htmlhelp")))
            shown = compiled;
    }
    if (shown.isEmpty())
        return;
    const AfxHelpViewer viewer = HelpViewer();
    viewer(shown);
}
