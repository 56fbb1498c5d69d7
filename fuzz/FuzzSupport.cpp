// SPDX-License-Identifier: MIT
#include "fuzz/FuzzSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/PrivateDir.h"

namespace fuzz {

// Keeps the fuzz targets' files on disk, as raw bytes or as lines read through CArchive. A folder
// is removed and created anew, so names left by one input cannot mix with the next one's. Bytes go
// through binary streams, so line ends and NULs pass unchanged.
CString FreshFolder(const char* pszName)
{
    const CString strFolder = AfxPrivateFilePath(pszName);
    FUZZ_CHECK(!strFolder.IsEmpty());
    const std::filesystem::path native = AfxNativePath(strFolder);
    std::error_code ignored;
    std::filesystem::remove_all(native, ignored);
    std::filesystem::create_directory(native);
    return strFolder;
}

void WriteFile(const std::string& strNative, std::string_view bytes)
{
    std::ofstream out(strNative, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // A stream's error state lasts, so this one check after the close also catches a failed open,
    // write or flush.
    FUZZ_CHECK(out.good());
}

std::string ReadFile(const std::string& strNative)
{
    std::ifstream in(strNative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<CString> ReadLines(const CString& strPath)
{
    std::vector<CString> lines;
    CFile file(strPath, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    CString strLine;
    while (ar.ReadString(strLine))
        lines.push_back(strLine);
    return lines;
}

}  // namespace fuzz
