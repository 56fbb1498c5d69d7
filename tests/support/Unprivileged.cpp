// SPDX-License-Identifier: MIT
#include "tests/support/Unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/PrivateDir.h"

// Runs a function in a forked child and carries its text back through a pipe, with the exit status
// telling success from failure. The child prepares, runs the function, writes the whole result and
// leaves by _exit; the parent reads to the end, then reaps it. Running as nobody is built on this,
// with the loss of root as the preparation.
std::string RunInChild(const std::function<bool()>& prepare, const std::function<std::string()>& fn)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        ADD_FAILURE() << "fork";
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        AfxForgetPrivateDir();
        if (!prepare())
            ::_exit(3);
        const std::string out = fn();
        AfxRemovePrivateDir();
        std::size_t done = 0;
        // write may take only part of the text, so the rest is sent from where it stopped.
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                ::_exit(4);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    // Reading comes before waitpid: a child whose text is larger than the pipe holds would block
    // in write and never exit.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child failed (3: it could not give up its powers): " << status;
    return out;
}

std::string RunUnprivileged(const std::function<std::string()>& fn)
{
    if (::geteuid() != 0)
        return fn();
    // The order matters: after setuid the process is no longer root and could change neither its
    // groups nor its gid.
    return RunInChild([] { return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; },
                      fn);
}

void GiveToNobody(const std::filesystem::path& folder)
{
    if (::geteuid() != 0)
        return;
    ::lchown(folder.c_str(), kNobody, kNobody);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        ::lchown(entry.path().c_str(), kNobody, kNobody);
}
