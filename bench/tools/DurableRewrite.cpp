// SPDX-License-Identifier: MIT
// durable_rewrite PAGE: the floor of a durable rewrite of PAGE, the least that any correction
// that must survive a crash does: read the page, write the same bytes to a new file beside it,
// sync it, rename it over the page and sync the folder. Plain system calls, nothing else.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <libgen.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: durable_rewrite PAGE\n");
        return 2;
    }
    const char* page = argv[1];
    int in = open(page, O_RDONLY);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0)
        return 1;
    char* bytes = static_cast<char*>(std::malloc(static_cast<std::size_t>(st.st_size) + 1));
    ssize_t got = 0;
    for (ssize_t n; got < st.st_size && (n = read(in, bytes + got, static_cast<std::size_t>(st.st_size - got))) > 0;)
        got += n;
    close(in);

    char tmp[4096];
    std::snprintf(tmp, sizeof tmp, "%s.floor-new", page);
    int out = open(tmp, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (out < 0 || write(out, bytes, static_cast<std::size_t>(got)) != got || fsync(out) != 0 || close(out) != 0)
        return 1;
    if (rename(tmp, page) != 0)
        return 1;
    char folder[4096];
    std::snprintf(folder, sizeof folder, "%s", page);
    int dir = open(dirname(folder), O_RDONLY | O_DIRECTORY);
    if (dir < 0 || fsync(dir) != 0)
        return 1;
    close(dir);
    std::free(bytes);
    return 0;
}
