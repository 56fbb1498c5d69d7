// SPDX-License-Identifier: MIT
#include "document/ArticleStream.h"

#include <algorithm>
#include <exception>
#include <new>

#include "framework/CFile.h"

// Streams an article through the markup filter to a callback, as single lines or as blocks of
// text. Both public readings only supply a lambda; the private Read opens the file, lays the
// character set conversion over it and hands the lambda a byte reader. The lambda's result says
// whether the filter gave out, not whether the reading succeeded. What a callback raises unwinds
// to Read, which turns it into the stored failure.
bool ArticleStream::ReadLines(const CString& strPathName, const LineSink& sink)
{
    return Read(strPathName, [&sink](const markup::ArticleFilter::Reader& read, unsigned long long) {
        markup::ArticleFilter filter(read);
        std::string_view line;
        while (filter.Next(line))
            sink(line);
        return filter.FilterFailed();
    });
}

bool ArticleStream::ReadText(const CString& strPathName, markup::TextForm form, const markup::TextWrite& write,
                             std::optional<markup::TextThreads> threads)
{
    return Read(strPathName, [&](const markup::ArticleFilter::Reader& read, unsigned long long nFileBytes) {
        return markup::FilterText(read, static_cast<std::size_t>(nFileBytes),
                                  threads.value_or(markup::ThreadsFor(nFileBytes)), form, write);
    });
}

bool ArticleStream::Read(const CString& strPathName,
                         const std::function<bool(const markup::ArticleFilter::Reader&, unsigned long long)>& filter)
{
    // Cleared before the open, so that no early return leaves the getters describing the previous
    // article.
    m_failure = AfxMessage();
    m_bFilterFailed = false;
    m_charset = {};
    const auto fail = [this, &strPathName](AfxReason reason) {
        m_failure = AfxMessage(AfxMsg::LoadFailed, {strPathName}, std::move(reason));
        return false;
    };

    CFile file;
    CFileException error;
    if (!file.Open(strPathName, CFile::modeRead | CFile::shareDenyWrite, &error))
        return fail(error.Reason());
    try {
        if (const unsigned long long nFileBytes = file.GetLength(); nFileBytes != 0) {
            // The bytes come through the article's set, as the document reads them.
            charset::ArticleReader article(
                [&file](char* p, std::size_t n) {
                    // The cap keeps the cast from cutting a 64-bit count: 4 GiB would become 0,
                    // and a read of 0 bytes means the end.
                    return file.Read(p, static_cast<unsigned>(std::min<std::size_t>(n, 1U << 30)));
                },
                m_strCharsetChoice, nFileBytes);
            const markup::ArticleFilter::Reader read = [&article](char* p, std::size_t n) { return article.Read(p, n); };
            // True here still lets the reading succeed; the text is merely less filtered.
            m_bFilterFailed = filter(read, nFileBytes);
            // Taken after the filter has run, because the set is known only once bytes were read;
            // if the filter raises, the default stays.
            m_charset = article.Charset();
        }
        file.Close();
    } catch (const CFileException& e) {
        file.Abort();
        AfxReason reason = e.Reason();
        // The error may be of another file than the article (one that a sink writes).
        if (!(e.m_strFileName == strPathName))
            reason.strFile = e.m_strFileName;
        return fail(std::move(reason));
    } catch (const std::bad_alloc&) {
        file.Abort();
        return fail(AfxReason::Own(AfxMsg::ReasonOutOfMemory));
    } catch (const std::exception&) {
        file.Abort();
        return fail(AfxReason::Own(AfxMsg::ReasonUnknown));
    }
    return true;
}
