// SPDX-License-Identifier: MIT
#pragma once
// The shell: the folder chooser, the system's "open" and help. Each goes through a seam
// that tests replace (the setters return the seam they replaced; an empty function
// restores the real one), so the program's windows run headless.

#include <functional>
#include <optional>
#include <string>

#include "framework/CString.h"

class CWnd;
class QString;
class QWidget;

// The folder chooser: a UTF-8 file-system path, or nothing when cancelled. The real one is
// Qt's folder dialog, showing folders only, opening at startFolder (an absolute path).
using AfxFolderChooser =
    std::function<std::optional<std::string>(QWidget* pOwner, const QString& title, const QString& startFolder)>;
// The system's "open": the default program for the file. The real one hands a local-file
// URL to the desktop (never a shell command line); true only means it was started.
using AfxShellOpener = std::function<bool(const QString& absolutePath)>;
// Shows a help file that was found: the real one opens it with the default program.
using AfxHelpViewer = std::function<void(const QString& absolutePath)>;
// Whether the desktop has a program registered for files of a MIME type. The real one asks
// `xdg-mime query default TYPE` (no shell) and takes any answer as yes, no xdg-mime as no.
using AfxMimeDefaultQuery = std::function<bool(const QString& mimeType)>;

AfxFolderChooser AfxSetFolderChooser(AfxFolderChooser chooser);
AfxShellOpener AfxSetShellOpener(AfxShellOpener opener);
AfxHelpViewer AfxSetHelpViewer(AfxHelpViewer viewer);
AfxMimeDefaultQuery AfxSetMimeDefaultQuery(AfxMimeDefaultQuery query);

// Lets the user choose a file-system folder, modal to pOwner's window (the main window when
// null). The chooser opens at strStart when it names a folder that exists, else at the
// current directory. The folder's path in Windows-1251, or nothing when the chooser was
// cancelled. A path without a Windows-1251 form is not taken: a message box says so and
// nothing is returned.
[[nodiscard]] std::optional<CString> AfxBrowseForFolder(CWnd* pOwner, const CString& strTitle,
                                                        const CString& strStart = CString());

// Opens the file (Windows-1251; relative paths count from the current directory) with its
// default program. Nothing happens for an empty path; a failure is not reported.
void AfxShellOpen(const CString& strPath);

// Shows the help. The compiled help file pszFile (a bare name) goes to the program that the
// desktop has registered for compiled HTML help (application/vnd.ms-htmlhelp); where none
// is registered, the HTML pages it is compiled from (pszHtmlGuide, a relative path such as
// "help/index.html") go to the browser instead; where there are no pages, the help file
// goes to the default program all the same. Each is looked for beside the executable, in
// ../share/korvalent from it, in the installed data folder and in the current directory, the
// first found taken. Where neither is found nothing happens and nothing is said.
void AfxHtmlHelp(const char* pszFile, const char* pszHtmlGuide = nullptr);
