// SPDX-License-Identifier: MIT
#include "tests/document/DocumentTestSupport.h"

#include <cstdio>
#include <stdexcept>

#include "document/CKorvalentDoc.h"
#include "framework/CodePage.h"
#include "framework/PrivateDir.h"
#include "framework/StringArray.h"

namespace docsupport {

// Gives the document tests access to what a load leaves behind and makes it readable. The file
// helpers share one path, built from the process's private directory; RunStripMarkup copies lines
// into a counted array, filters them and copies the store out before its document is destroyed.
// Show turns bytes into escaped text, and a recorder stands in for message boxes while it lives.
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
    FreeStringArray(pRaw);
    // Checked before the copy below, which trusts m_nLines as the length of the array.
    if (GetStringArrayCount(doc.m_pLines) != doc.m_nLines)
        throw std::logic_error("the store's count and m_nLines differ");
    return std::vector<CString>(doc.m_pLines, doc.m_pLines + doc.m_nLines);
}

std::string Show(std::string_view bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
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
    // The handler keeps a pointer to this recorder, so the destructor must put the previous one
    // back. Recorders that overlap have to be destroyed in reverse order. IDOK answers the box at
    // once, and no test waits for a user.
    m_previous = AfxSetMessageBoxHandler([this](const MessageBoxRequest& request) {
        messages.push_back(request);
        return IDOK;
    });
}

MessageRecorder::~MessageRecorder()
{
    AfxSetMessageBoxHandler(std::move(m_previous));
}

}  // namespace docsupport
