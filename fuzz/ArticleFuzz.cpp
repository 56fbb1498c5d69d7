// SPDX-License-Identifier: MIT
// The article path: the same bytes give the same text in the window's store with its hand-off
// file, in korvalent-cli's stream of lines and in the plain step-by-step filter over the
// article's bytes in Windows-1251 (converted, where it declares another set, by the whole
// conversion).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/ArticleCharset.h"
#include "document/ArticleStream.h"
#include "document/CKorvalentDoc.h"
#include "document/TextWrap.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    static const CString strArticle = AfxPrivateFilePath("article.htm");
    static const CString strConverted = AfxPrivateFilePath("article-1251.htm");
    static const std::string handOff = AfxNativePath(AfxPrivateFilePath(kTempFileName));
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

    // korvalent-cli: the article's stream of lines.
    std::string batch;
    ArticleStream stream;
    const bool bBatchRead = stream.ReadLines(strArticle, [&batch](std::string_view line) { AppendWrapped(batch, line); });
    AfxSetMessageBoxHandler({});
    FUZZ_CHECK(bBatchRead == (windowOutcome == OpenOutcome::Opened));
    // Exhausted memory is the one message a load may give; the text is then not comparable.
    if (windowOutcome != OpenOutcome::Opened || nMessages > 0 || stream.FilterFailed())
        return 0;

    // The plain steps, one after the other on each line.
    std::string converted(bytes);
    (void)charset::ToWindows1251(converted);
    fuzz::WriteFile(AfxNativePath(strConverted), converted);
    std::string plain;
    for (const CString& line : ReferenceStripMarkup(fuzz::ReadLines(strConverted)))
        AppendWrapped(plain, line.view());

    FUZZ_CHECK(batch == window);
    FUZZ_CHECK(plain == window);
    return 0;
}
