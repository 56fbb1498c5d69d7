// SPDX-License-Identifier: MIT
#pragma once
// Running a piece of a test in a child process whose powers are cut (another user, lower
// limits), with what it returns brought back as text. Permission bits do not stop root, so
// tests of refused writes run their writes as the user nobody when they run as root.
//
// The child never touches the parent's private directory: it lets go of it first, makes
// one of its own if the code under test needs one, and removes that one before it ends
// (_exit skips the clean-up at exit, which would be the parent's).

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>

inline constexpr uid_t kNobody = 65534;

// Runs fn in a child process, after prepare() has changed what the child may do, and
// returns what fn returns. A child that could not prepare, or that failed, fails the test.
// The child may use the parent's objects (the window of a window test) but must not show
// anything: a modal window there would wait for nobody.
std::string RunInChild(const std::function<bool()>& prepare, const std::function<std::string()>& fn);

// As root: fn runs in a child that has become the user nobody (give it the files it needs
// with GiveToNobody). Otherwise fn runs here.
std::string RunUnprivileged(const std::function<std::string()>& fn);

// Gives a folder and everything in it to nobody, so that RunUnprivileged's child may use it.
// Nothing when not root.
void GiveToNobody(const std::filesystem::path& folder);
