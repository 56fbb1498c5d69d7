#include "issue/PageTitles.h"

#include <algorithm>
#include <optional>
#include <string>

#include "framework/CArchive.h"
#include "framework/CodePage.h"
#include "issue/ContentsPage.h"
#include "issue/TitleCorrection.h"
#include "platform/PageBuffer.h"
#include "platform/PageLock.h"
#include "platform/RecoveryCopy.h"
#include "platform/SafeFile.h"

namespace issue {

namespace {

AfxMessage ReadFailure(const CString& strPagePath, const AfxReason& reason)
{
    return AfxMessage(AfxMsg::CannotRead, {strPagePath}, reason);
}

}  // namespace

ArticleKeys MakeArticleKeys(std::span<const CString> hrefs)
{
    ArticleKeys keys;
    keys.byKey.reserve(hrefs.size());
    for (std::size_t i = 0; i < hrefs.size(); ++i) {
        if (hrefs[i].IsEmpty())
            continue;
        const CString strKey = EntryKey(hrefs[i]);
        keys.nLongest = std::max(keys.nLongest, static_cast<std::size_t>(strKey.GetLength()));
        keys.byKey.emplace(strKey.view(), i);  // the first of two equal keys keeps it
    }
    return keys;
}

void FindKeysOfLine(const CString& strLine, const ArticleKeys& keys, std::vector<std::size_t>& rArticles)
{
    rArticles.clear();
    const std::string_view line = strLine.view();
    // A key is a text between two double quotes of the line, quotes included; an href may
    // hold double quotes itself (one not written by ContentsHref), so every pair counts, not
    // only neighbours.
    for (std::size_t open = line.find('"'); open != std::string_view::npos; open = line.find('"', open + 1)) {
        for (std::size_t close = line.find('"', open + 1);
             close != std::string_view::npos && close - open + 1 <= keys.nLongest; close = line.find('"', close + 1)) {
            const auto it = keys.byKey.find(line.substr(open, close - open + 1));
            if (it != keys.byKey.end() && std::find(rArticles.begin(), rArticles.end(), it->second) == rArticles.end())
                rArticles.push_back(it->second);
        }
    }
}

std::optional<EntryLine> FindArticlesOfLine(const CString& strLine, const ArticleKeys& keys,
                                            std::vector<std::size_t>& rArticles)
{
    FindKeysOfLine(strLine, keys, rArticles);
    if (rArticles.empty())
        return std::nullopt;
    // The line holds the keys: the rest of the matching rule ("href", ">" and "<") does not
    // depend on which.
    const std::optional<EntryLine> where = FindEntryPlaces(strLine);
    if (!where)
        rArticles.clear();
    return where;
}

CString PageFormOfTitle(std::string_view utf8)
{
    std::string escaped;
    escaped.reserve(utf8.size() + 16);
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        if (!codepage::DecodeUtf8(utf8, pos)) {
            escaped += "\xEF\xBF\xBD";  // U+FFFD for a malformed byte
            pos = start + 1;
            continue;
        }
        const std::string_view ch = utf8.substr(start, pos - start);
        if (ch == "<")
            escaped += "&lt;";
        else if (ch == ">")
            escaped += "&gt;";
        else if (ch == "&")
            escaped += "&amp;";
        else
            escaped += ch;
    }
    return *codepage::FromUtf8(escaped, codepage::Unmappable::NumericReference);
}

ApplyTitlesResult ApplyTitles(const CString& strPagePath, std::span<const ArticleTitleEntry> titles, bool bForce,
                              bool bWrite)
{
    ApplyTitlesResult result;
    std::vector<CString> hrefs;
    hrefs.reserve(titles.size());
    for (const ArticleTitleEntry& article : titles)
        hrefs.push_back(article.strTitle.IsEmpty() ? CString() : article.strHref);
    const ArticleKeys keys = MakeArticleKeys(hrefs);
    std::vector<std::size_t> articles;

    // Read and written under the page's lock: another writer's correction is not lost.
    std::optional<platform::PageLock> lock;
    if (bWrite) {
        lock.emplace(strPagePath);
        if (!lock->IsHeld()) {
            result.status = ApplyTitlesStatus::WriteFailed;
            result.failure = lock->Failure();
            return result;
        }
    }
    std::vector<CString> lines;
    CFile file;
    CFileException error;
    if (!platform::OpenPageToRead(strPagePath, file, &error)) {
        result.status = ApplyTitlesStatus::ReadFailed;
        result.failure = ReadFailure(strPagePath, error.Reason());
        return result;
    }
    try {
        CArchive ar(&file, CArchive::load, platform::kPageBuffer);
        CString strLine;
        while (ar.ReadString(strLine)) {
            if (const std::optional<EntryLine> entry = FindArticlesOfLine(strLine, keys, articles)) {
                const ArticleTitleEntry& article = titles[articles.front()];
                const CString strOld = strLine.Mid(entry->d + 1, entry->e - entry->d - 1);
                if ((bForce || strOld == ContentsLinkText(article.strName)) && !(strOld == article.strTitle)) {
                    RetitleEntryLine(strLine, *entry, article.strTitle);
                    result.changes.push_back({article.strName, strOld, article.strTitle});
                }
            }
            lines.push_back(std::move(strLine));
        }
    } catch (const CFileException& e) {
        result.status = ApplyTitlesStatus::ReadFailed;
        result.failure = ReadFailure(strPagePath, e.Reason());
        result.changes.clear();
        return result;
    }
    file.Abort();
    if (!bWrite || result.changes.empty())
        return result;

    const BOOL bWritten = platform::WriteFileSafely(
        strPagePath,
        [&lines](CArchive& ar) {
            for (const CString& line : lines) {
                ar.WriteString(line);
                ar.WriteString("\n");
            }
        },
        result.failure);
    result.status = bWritten ? ApplyTitlesStatus::Written : ApplyTitlesStatus::WriteFailed;
    return result;
}

}  // namespace issue
