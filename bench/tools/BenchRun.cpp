// SPDX-License-Identifier: MIT
// bench_run RUNS null|pipe COMMAND [ARG...]: runs the command RUNS times with its standard
// output going to /dev/null ("null") or into a pipe that this program reads to its end and
// throws away ("pipe", as a reader downstream would), and prints two numbers: the best wall
// time of the runs in milliseconds and the largest peak resident memory of the command in KiB.
// A run that fails ends the measurement with its exit status.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_run RUNS null|pipe COMMAND [ARG...]\n");
        return 2;
    }
    const int nRuns = std::atoi(argv[1]);
    const bool bPipe = std::string_view(argv[2]) == "pipe";
    double bestMs = -1;
    long peakKib = 0;
    static char sink[1 << 16];
    for (int run = 0; run < nRuns; ++run) {
        int fds[2] = {-1, -1};
        if (bPipe && ::pipe(fds) != 0)
            return 2;
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid < 0)
            return 2;
        if (pid == 0) {
            const int out = bPipe ? fds[1] : ::open("/dev/null", O_WRONLY);
            ::dup2(out, STDOUT_FILENO);
            if (bPipe)
                ::close(fds[0]);
            ::execvp(argv[3], argv + 3);
            std::perror(argv[3]);
            std::_Exit(127);
        }
        if (bPipe) {
            ::close(fds[1]);
            for (;;) {
                const ssize_t n = ::read(fds[0], sink, sizeof sink);
                if (n == 0 || (n < 0 && errno != EINTR))
                    break;
            }
            ::close(fds[0]);
        }
        int status = 0;
        rusage usage {};
        if (::wait4(pid, &status, 0, &usage) != pid)
            return 2;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        if (bestMs < 0 || ms < bestMs)
            bestMs = ms;
        if (usage.ru_maxrss > peakKib)
            peakKib = usage.ru_maxrss;
    }
    std::printf("%.2f %ld\n", bestMs, peakKib);
    return 0;
}
