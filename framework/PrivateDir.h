// SPDX-License-Identifier: MIT
#pragma once
// The program's private directory: made once per process (mode 0700, under
// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp) and removed with its files at exit. Files that
// one part of the program hands to another live here, never in the current directory,
// which may be unwritable or shared. Its name, "korvalent-HOST-PID-XXXXXX" (AfxIsMadeName),
// tells which host and process made it, and the process holds it locked (flock) for as long
// as it runs. When the directory is made, the ones that killed processes of the same user
// on the same host left in that base are emptied of what the program puts in them (the
// hand-off file, Qt's settings file, the program's own temporary files) and removed: only
// directories of exactly that name, of this user, not a link, that no process holds. A
// directory that holds anything else keeps it, and stays.

#include <string>
#include <string_view>

#include "framework/CString.h"

// The directory's path, made on the first call. Empty when no directory could be made.
[[nodiscard]] const CString& AfxGetPrivateDir();
// The path of a file in the private directory; empty when there is none.
[[nodiscard]] CString AfxPrivateFilePath(const char* pszName);
// Removes the directory and the files in it now (it is also removed at exit).
void AfxRemovePrivateDir();
// In a child made by fork: lets go of the parent's directory without touching it, so that
// the child makes a directory of its own if it needs one (and removes only that one).
void AfxForgetPrivateDir();

// This host's name as it goes into the names of the files and folders the program makes, so
// that a later run can tell which were left by a process of this host: letters, digits, "-"
// and "." kept, any other byte "_"; "localhost" when it has none.
[[nodiscard]] const std::string& AfxHostNamePart();

// The names of what the program makes, to be told from a user's look-alikes: a tag of this
// host and process, "korvalent-HOST-PID-", and a random part of six letters or digits, as
// mkstemp and mkdtemp make it. AfxMadeNameTag() is this process's tag; AfxIsMadeName()
// whether text is exactly a tag of this host (any process) and a random part.
[[nodiscard]] std::string AfxMadeNameTag();
[[nodiscard]] bool AfxIsMadeName(std::string_view text);
// Whether a file name is one of the program's temporary files: "." NAME "." and a made name
// and ".tmp" (".index.htm.korvalent-HOST-PID-XXXXXX.tmp").
[[nodiscard]] bool AfxIsMadeTempName(std::string_view name);

// Process-wide settings of the program and the batch tool: a file size limit becomes a
// write error (SIGXFSZ ignored), and when the process is ended by SIGINT, SIGTERM or SIGHUP
// it first removes the files that it registered and its private directory.
void AfxInitProcess();

// Holds back the signals that end the process (SIGINT, SIGTERM, SIGHUP and the others whose
// default is to end it) while a file is being rewritten in place: one that arrives is acted
// on at the matching release, as if it had arrived then. Calls nest. SIGKILL cannot be held.
void AfxHoldExitSignals();
void AfxReleaseExitSignals();
// Holds them back for as long as it lives.
class AfxExitSignalHold {
public:
    AfxExitSignalHold() { AfxHoldExitSignals(); }
    AfxExitSignalHold(const AfxExitSignalHold&) = delete;
    AfxExitSignalHold& operator=(const AfxExitSignalHold&) = delete;
    ~AfxExitSignalHold() { AfxReleaseExitSignals(); }
};

// A file to remove should the process be ended by a signal while it exists (a page being
// written). At most a few at a time; the path must stay registered only while the file is
// ours.
void AfxRegisterCleanupFile(const CString& strPath);
void AfxUnregisterCleanupFile(const CString& strPath);
