// SPDX-License-Identifier: MIT
#pragma once
// A file's bytes and its modification time, to see that nothing wrote it (a rewrite with
// the same bytes still shows).

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "tests/support/Files.h"

struct FileState {
    std::string bytes;
    long long mtimeSec = -1;
    long long mtimeNsec = -1;

    static FileState Of(const std::filesystem::path& path)
    {
        FileState state;
        state.bytes = ReadBytes(path);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            state.mtimeSec = st.st_mtim.tv_sec;
            state.mtimeNsec = st.st_mtim.tv_nsec;
        }
        return state;
    }
    bool operator==(const FileState&) const = default;
};
