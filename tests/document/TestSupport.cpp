/*
 * Gives the document tests throwaway folders, byte-exact file access, one call that runs the
 * markup filter on plain vectors, and control over message boxes. TempDir and MessageRecorder undo
 * in their destructors what their constructors set up, so a test holds them as local objects. A
 * helper that cannot do its work throws, which ends the test instead of letting it go on with
 * wrong data. The temporary file functions share one path, asked for again at each call.
 */
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "document/CKorvalentDoc.h"
#include "framework/CodePage.h"
#include "framework/PrivateDir.h"
#include "framework/StringArray.h"

namespace docsupport {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X in place, so the path is built
    // in a writable string and kept only after the call.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/korvalent-doctest-XXXXXX";
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = templ;
}

TempDir::~TempDir()
{
    // Both calls report through ec, since an exception leaving a destructor would end the program.
    std::error_code ec;
    // Folders made unreadable by a test must not stay behind.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempDir::Write(const std::string& name, std::string_view bytes) const
{
    const std::filesystem::path path = m_path / name;
    WriteFile(path, bytes);
    return path;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CString ProgramPath(const std::filesystem::path& path)
{
    const std::optional<CString> converted = codepage::FromUtf8(path.string());
    if (!converted)
        throw std::runtime_error("no Windows-1251 form: " + path.string());
    return *converted;
}

std::filesystem::path TempFilePath()
{
    return codepage::ToUtf8(AfxPrivateFilePath(kTempFileName));
}

bool TempFileExists()
{
    return std::filesystem::exists(TempFilePath());
}

void RemoveTempFile()
{
    std::remove(TempFilePath().c_str());
}

std::vector<CString> RunStripMarkup(const std::vector<CString>& raw)
{
    CKorvalentDoc doc;
    CString* pRaw = AllocStringArray(static_cast<int>(raw.size()));
    for (std::size_t i = 0; i < raw.size(); ++i)
        pRaw[i] = raw[i];
    doc.StripMarkup(pRaw, static_cast<int>(raw.size()));
    // The raw array can go before the store is read: the result is copied from doc.m_pLines, which
    // lives on in doc.
    FreeStringArray(pRaw);
    if (GetStringArrayCount(doc.m_pLines) != doc.m_nLines)
        throw std::logic_error("the store's count and m_nLines differ");
    return std::vector<CString>(doc.m_pLines, doc.m_pLines + doc.m_nLines);
}

std::string Show(std::string_view bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        // Where char is signed, 0xE0 would reach snprintf as a negative int and print as FFFFFFE0,
        // too long for hex; the unsigned value prints as two digits.
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (b < 0x20 || b >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Show(const std::vector<CString>& lines)
{
    std::string out = "{";
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? ", " : "") + Show(lines[i].view());
    return out + "}";
}

MessageRecorder::MessageRecorder()
{
    // The handler holds a pointer to this object, so the recorder has to stay in place while
    // installed, and copying it is ruled out. IDOK lets the calling code go on as if the user had
    // pressed OK.
    m_previous = AfxSetMessageBoxHandler([this](const MessageBoxRequest& request) {
        messages.push_back(request);
        return IDOK;
    });
}

MessageRecorder::~MessageRecorder()
{
    // Recorders can be nested if the inner one is destroyed first, as each puts back the handler
    // it found.
    AfxSetMessageBoxHandler(std::move(m_previous));
}

}  // namespace docsupport
