#pragma once
// A file's bytes and its modification time, to see that nothing wrote it (a rewrite with
// the same bytes still shows).

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

struct FileState {
    std::string bytes;
    long long mtimeSec = -1;
    long long mtimeNsec = -1;

    static FileState Of(const std::string& path)
    {
        FileState state;
        std::ifstream in(path, std::ios::binary);
        state.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            state.mtimeSec = st.st_mtim.tv_sec;
            state.mtimeNsec = st.st_mtim.tv_nsec;
        }
        return state;
    }
    bool operator==(const FileState&) const = default;
};
