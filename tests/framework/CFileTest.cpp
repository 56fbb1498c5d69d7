// SPDX-License-Identifier: MIT
#include "framework/CFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "framework/CArchive.h"
#include "framework/CodePage.h"
#include "framework/PrivateDir.h"
#include "tests/support/Files.h"
#include "tests/support/PrintTo.h"
#include "tests/support/TempDir.h"

using namespace std::string_view_literals;
namespace fs = std::filesystem;

namespace {

class CFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir.Write("file.txt", "hello");
        fs::create_directory(m_dir.path() / "sub");
        // No process holds the other end of this FIFO, so a plain blocking open for reading or for
        // writing would wait without end.
        ASSERT_EQ(::mkfifo((m_dir / "fifo").string().c_str(), 0600), 0);
        fs::create_symlink("missing-target", m_dir.path() / "link-to-missing");
        fs::create_symlink("file.txt", m_dir.path() / "link-to-file");
    }

    TempDir m_dir;
};

struct OpenErrorCase {
    const char* name;
    CString path;
    unsigned flags;
    CFileException::Cause cause;
    std::string_view reason;
};

// Every refusal must come back at once: a FIFO or a device that blocked the open would hang
// the test (and CTest's timeout then fails it).
TEST_F(CFileTest, OpenRefusesWithThePathAndTheReason)
{
    constexpr unsigned kRead = CFile::modeRead;
    constexpr unsigned kWrite = CFile::modeWrite;
    constexpr unsigned kCreate = CFile::modeCreate | CFile::modeWrite;
    constexpr unsigned kCreateNew = CFile::modeCreateNew | CFile::modeWrite;
    // The NUL case would open file.txt if the path were passed on as a C string, which ends at the
    // NUL. The /dev/null rows name something that exists and can be opened, so the refusal rests
    // on the file's type, not on an error of the open. Create new refuses a name that is taken,
    // even when it is a link that leads nowhere.
    const OpenErrorCase cases[] = {
        {"missing file", m_dir.Program("missing.htm"), kRead, CFileException::fileNotFound, "No such file or directory"},
        {"missing folder on the way", m_dir.Program("nowhere/new.htm"), kCreate, CFileException::fileNotFound,
         "No such file or directory"},
        {"a file taken for a folder", m_dir.Program("file.txt/x"), kRead, CFileException::badPath, "Not a directory"},
        {"folder, reading", m_dir.Program("sub"), kRead, CFileException::notRegularFile, "Is a directory"},
        {"folder, writing", m_dir.Program("sub"), kWrite, CFileException::notRegularFile, "Is a directory"},
        {"folder, creating", m_dir.Program("sub"), kCreate, CFileException::notRegularFile, "Is a directory"},
        {"FIFO, reading", m_dir.Program("fifo"), kRead, CFileException::notRegularFile, "Not a regular file"},
        {"FIFO, writing", m_dir.Program("fifo"), kWrite, CFileException::notRegularFile, "Not a regular file"},
        {"FIFO, reading and writing", m_dir.Program("fifo"), CFile::modeReadWrite, CFileException::notRegularFile,
         "Not a regular file"},
        {"FIFO, creating", m_dir.Program("fifo"), kCreate, CFileException::notRegularFile, "Not a regular file"},
        {"device, reading", "/dev/null", kRead, CFileException::notRegularFile, "Not a regular file"},
        {"device, creating", "/dev/null", kCreate, CFileException::notRegularFile, "Not a regular file"},
        {"NUL byte in the path", m_dir.Program("file.txt") + CString("\0.htm"sv), kRead, CFileException::badPath,
         "Invalid file name"},
        {"empty path", CString(), kRead, CFileException::badPath, "Invalid file name"},
        {"create new over a file", m_dir.Program("file.txt"), kCreateNew, CFileException::fileExists, "File exists"},
        {"create new over a link to a file", m_dir.Program("link-to-file"), kCreateNew, CFileException::fileExists,
         "File exists"},
        {"create new over a dangling link", m_dir.Program("link-to-missing"), kCreateNew, CFileException::fileExists,
         "File exists"},
    };
    for (const OpenErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.path, c.flags, &error));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(error.m_cause, c.cause);
        // The path is kept byte for byte, including the NUL of that row.
        EXPECT_EQ(error.m_strFileName, c.path);
        EXPECT_EQ(error.GetReason().view(), c.reason);
        EXPECT_EQ(error.GetErrorMessage(), "\"" + c.path + "\": " + CString(c.reason));

        // With no exception object to fill, Open must still just return false. The constructor has
        // no return value, so it throws, with the same cause and path.
        EXPECT_FALSE(file.Open(c.path, c.flags)) << "without a place for the reason";
        try {
            CFile thrown(c.path, c.flags);
            ADD_FAILURE() << "the constructor opened it";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
            EXPECT_EQ(e.m_strFileName, c.path);
        }
    }
    // The refusals changed nothing.
    EXPECT_EQ(ReadBytes(m_dir / "file.txt"), "hello");
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_dir.path() / "missing-target")))
        << "create new followed the link";
    EXPECT_TRUE(fs::is_fifo(m_dir.path() / "fifo"));
}

TEST_F(CFileTest, ExceptionTextIsUtf8OfTheProgramPath)
{
    const CString path = CString(m_dir.path().string()) + "/" + "Оглавление.htm"_w1251;
    CFileException error;
    CFile file;
    ASSERT_FALSE(file.Open(path, CFile::modeRead, &error));
    // The text of what() is UTF-8 while GetErrorMessage keeps the program's Windows-1251: О is one
    // byte there and two here, so the two texts differ in bytes for this name.
    EXPECT_EQ(std::string(error.what()), "\"" + (m_dir / "Оглавление.htm").string() + "\": No such file or directory");

    // The name on disk is the UTF-8 form of the program's path.
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite, &error)) << error.what();
    file.Close();
    EXPECT_TRUE(fs::is_regular_file(m_dir / "Оглавление.htm"));
}

// The expected text is the whole file after two bytes are written at offset 0: over hello this
// gives XYllo if the old bytes were kept and XY if they were cut.
struct ModeCase {
    const char* name;
    const char* file;
    unsigned flags;
    std::string_view expected;  // after writing "XY" at the start
};

TEST_F(CFileTest, CreateModesTruncateOrKeep)
{
    const ModeCase cases[] = {
        {"create truncates", "file.txt", CFile::modeCreate | CFile::modeWrite, "XY"},
        {"create without truncating", "file.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite,
         "XYllo"},
        {"writing keeps the rest", "file.txt", CFile::modeWrite, "XYllo"},
        {"create makes a missing file", "new.txt", CFile::modeCreate | CFile::modeWrite, "XY"},
        {"create new makes a missing file", "new.txt", CFile::modeCreateNew | CFile::modeWrite, "XY"},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are put back before each row, so no row depends on the one before it;
        // fs::remove accepts a file that is not there.
        m_dir.Write("file.txt", "hello");
        fs::remove(m_dir.path() / "new.txt");
        CFile file(m_dir.Program(c.file), c.flags);
        file.Write("XY", 2);
        file.Close();
        EXPECT_EQ(ReadBytes(m_dir / c.file), c.expected);
    }
}

TEST_F(CFileTest, ReadWriteAndLength)
{
    CFile file(m_dir.Program("file.txt"), CFile::modeReadWrite);
    EXPECT_EQ(file.GetLength(), 5u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string_view(buffer, 5), "hello");
    // The first read moved the position to 5, the end, so this read gives 0 and the write that
    // follows appends. Its 7 bytes are six characters and the NUL written out in the literal: 5 +
    // 7 = 12.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u) << "0 at the end of the file";
    file.Write(" world\0"sv.data(), 7);
    EXPECT_EQ(file.GetLength(), 12u);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(m_dir / "file.txt"), "hello world\0"sv);
}

TEST_F(CFileTest, SeekAndSetLengthMoveAndCutWithinTheFile)
{
    CFile file(m_dir.Program("file.txt"), CFile::modeReadWrite);
    // Seek returns the new offset from the start. Writing LL at 2 makes heLLo, and one before the
    // end is 4, the o. After that read the position is 5.
    EXPECT_EQ(file.Seek(2, CFile::begin), 2u);
    file.Write("LL", 2);
    EXPECT_EQ(file.Seek(-1, CFile::end), 4u);
    char last = 0;
    EXPECT_EQ(file.Read(&last, 1), 1u);
    EXPECT_EQ(last, 'o');
    // Cutting to 3 leaves heL with the position at 5; growing to 6 adds three zero bytes and does
    // not bring back the old Lo.
    file.SetLength(3);  // cut; the position stays past the end
    EXPECT_EQ(file.GetLength(), 3u);
    EXPECT_EQ(file.Seek(0, CFile::current), 5u);
    file.SetLength(6);  // grown with zeros
    file.SeekToBegin();
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string_view(buffer, 6), "heL\0\0\0"sv);
    // An offset before the start of the file is refused with an exception, not clamped to 0.
    EXPECT_THROW((void)file.Seek(-10, CFile::begin), CFileException);
    file.Close();
}

// A descriptor opened with flags of its own is read, written and closed as any CFile, and
// its exceptions name the file the CFile was given.
TEST_F(CFileTest, AnOpenDescriptorIsTakenOverAndClosed)
{
    const int fd = ::open((m_dir / "file.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        // From here the CFile owns fd and closes it in its destructor, so the test must not close
        // it. The path serves for the exceptions, as a descriptor carries no name.
        CFile file(fd, m_dir.Program("file.txt"));
        char buffer[8] = {};
        EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
        try {
            file.Write("x", 1);
            ADD_FAILURE() << "a file open for reading took a write";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_lOsError, EBADF);
            EXPECT_EQ(e.m_strFileName, m_dir.Program("file.txt"));
        }
    }
    // F_GETFD fails on a closed descriptor. The check has to follow directly: a file opened in
    // between could get the same number and make it look open.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the descriptor is closed with the CFile";
}

// A file size limit stands in for a full disk: writing past it fails with EFBIG once
// SIGXFSZ is ignored, as the program ignores it.
TEST_F(CFileTest, WritePastTheSizeLimitRaisesDiskFull)
{
    // Has to come before the limit: by default SIGXFSZ ends the process at the first write past
    // it.
    AfxInitProcess();
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // Just the soft limit is lowered; the hard one stays, so that the saved value can be set again
    // without privileges.
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    const CString path = m_dir.Program("big.txt");
    const std::string data(3000, 'x');
    // The limit holds for the whole process, log files included, so the results are kept in these
    // variables and checked after the limit is lifted.
    CFileException::Cause fileCause = CFileException::none;
    CFileException::Cause archiveCause = CFileException::none;
    int osError = 0;
    CString failedPath;
    try {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        // The system takes the first 1000 bytes and fails with EFBIG on the next attempt, so Write
        // has to go on after a short write to meet the error.
        file.Write(data.data(), static_cast<unsigned>(data.size()));
    } catch (const CFileException& e) {
        fileCause = e.m_cause;
        osError = e.m_lOsError;
        failedPath = e.m_strFileName;
    }
    try {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        // 300 lines of 6 bytes are 1800, less than the 4096 of the archive's buffer and more than
        // the limit, so the error comes up in Close and not in a WriteString.
        for (int i = 0; i < 300; ++i)
            ar.WriteString("line\r\n");  // buffered; the flush in Close passes the limit
        ar.Close();
    } catch (const CFileException& e) {
        archiveCause = e.m_cause;
    }
    // Comes before the checks below, as later tests in this process would otherwise run with files
    // limited to 1000 bytes.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_EQ(fileCause, CFileException::diskFull);
    EXPECT_EQ(osError, EFBIG);
    EXPECT_EQ(failedPath, path);
    EXPECT_EQ(archiveCause, CFileException::diskFull);
}

}  // namespace

namespace {

// A path held composed (the program's form) is turned into the bytes on disk component by
// component, folders included.
TEST_F(CFileTest, EveryComponentWrittenDecomposedOnDiskIsFound)
{
    TempDir dir;
    // The composed й is one code point, D0 B9 in UTF-8; this form is D0 B8 CC 86. Windows-1251 has
    // the letter as one byte and no combining breve, so a program path can name just the composed
    // form.
    const std::string i = "и\u0306";  // й as и and a combining breve
    fs::create_directories(dir.path() / ("Мо" + i) / ("Ко" + i));
    fs::create_directories(dir.path() / "twins" / "Мой");
    // Both spellings stand side by side, which needs a file system that treats names as plain
    // bytes.
    fs::create_directories(dir.path() / "twins" / ("Мо" + i));
    WriteBytes(dir.path() / ("Мо" + i) / ("Ко" + i) / ("Чаи" + std::string("\u0306") + ".htm"), "x");
    struct Row {
        const char* name;
        std::string composed;  // UTF-8, after the folder
        std::string onDisk;
    };
    // Each component is looked up in the folder already found: Мой leads to the decomposed folder,
    // and Кой is sought inside that one. A component without a match, such as новый.htm or Нет,
    // goes on unchanged.
    const Row rows[] = {
        {"a folder, its parent and the file", "/Мой/Кой/Чай.htm", "/Мо" + i + "/Ко" + i + "/Чаи\u0306.htm"},
        {"a file not there yet keeps its name in the folder found",
         "/Мой/Кой/новый.htm", "/Мо" + i + "/Ко" + i + "/новый.htm"},
        {"a composed name that exists is taken over its twin", "/twins/Мой", "/twins/Мой"},
        {"a missing folder stays as given", "/Нет/Кой", "/Нет/Кой"},
        {"a trailing separator stays", "/Мой/", "/Мо" + i + "/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CString path = *codepage::FromUtf8(dir.path().string() + row.composed);
        EXPECT_EQ(AfxNativePath(path), dir.path().string() + row.onDisk);
    }
}

}  // namespace
