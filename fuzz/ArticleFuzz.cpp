// The article path: the same bytes give the same text in the window's store with its hand-off
// file, in korvalent-cli's line sink and in the plain step-by-step filter over the article's
// bytes in Windows-1251 (converted, where it declares another set, by the whole conversion).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/ArticleCharset.h"
#include "document/CKorvalentDoc.h"
#include "document/TextWrap.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/MessageBox.h"
#include "framework/PrivateDir.h"
#include "fuzz/FuzzSupport.h"
#include "tests/document/ReferenceStripMarkup.h"

namespace {

// The text as the hand-off file holds it: each line of the store cut into pieces, each piece
// ended by CR LF.
void AppendWrapped(std::string& rText, std::string_view line)
{
    textwrap::ForEachPiece(line, [&rText](std::string_view piece) {
        rText += piece;
        rText += textwrap::kLineEnd;
    });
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    static const CString strArticle = AfxPrivateFilePath("article.htm");
    static const CString strConverted = AfxPrivateFilePath("article-1251.htm");
    static const std::string handOff = AfxNativePath(AfxPrivateFilePath("Temp.tmp"));
    const std::string_view bytes(reinterpret_cast<const char*>(pData), nSize);
    fuzz::WriteFile(AfxNativePath(strArticle), bytes);
    int nMessages = 0;
    // The filter's "Error" (exhausted memory); the window's word on a set it could not read
    // changes no text.
    AfxSetMessageBoxHandler([&nMessages](const MessageBoxRequest& request) {
        nMessages += request.text == "Error" ? 1 : 0;
        return IDOK;
    });

    // The window: the store and the hand-off file.
    std::string window;
    OpenOutcome windowOutcome;
    {
        CKorvalentDoc doc;
        doc.OnNewDocument();
        windowOutcome = AfxOpenDocumentFile(doc, strArticle);
        window = fuzz::ReadFile(handOff);
        std::remove(handOff.c_str());
        std::string fromStore;
        for (int i = 0; i < doc.m_nLines; ++i)
            AppendWrapped(fromStore, doc.m_pLines[i].view());
        if (windowOutcome == OpenOutcome::Opened)
            FUZZ_CHECK(fromStore == window);
    }

    // korvalent-cli: the line sink.
    std::string batch;
    CKorvalentDoc doc;
    doc.SetLineSink([&batch](std::string_view line) { AppendWrapped(batch, line); });
    doc.OnNewDocument();
    const OpenOutcome batchOutcome = AfxOpenDocumentFile(doc, strArticle);
    AfxSetMessageBoxHandler({});
    FUZZ_CHECK(batchOutcome == windowOutcome);
    // Exhausted memory is the one message a load may give; the text is then not comparable.
    if (windowOutcome != OpenOutcome::Opened || nMessages > 0)
        return 0;

    // The plain steps, one after the other on each line.
    std::string converted(bytes);
    (void)charset::ToWindows1251(converted);
    fuzz::WriteFile(AfxNativePath(strConverted), converted);
    std::string plain;
    for (const CString& line : ReferenceStripMarkup(ReadLines(strConverted)))
        AppendWrapped(plain, line.view());

    FUZZ_CHECK(batch == window);
    FUZZ_CHECK(plain == window);
    return 0;
}
