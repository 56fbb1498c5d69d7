#include "issue/IssueCheck.h"

#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>

#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "issue/ContentsPage.h"
#include "issue/IssueFolder.h"
#include "issue/PageTitles.h"
#include "platform/PageBuffer.h"
#include "platform/RecoveryCopy.h"

namespace issue {

namespace {

[[nodiscard]] bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The value of the line's first "href" attribute, quoted or not; nothing when "href" is not
// followed by "=".
std::optional<std::string_view> LinkTarget(std::string_view line)
{
    std::size_t pos = line.find("href");
    if (pos == std::string_view::npos)
        return std::nullopt;
    pos += 4;
    while (pos < line.size() && IsSpace(line[pos]))
        ++pos;
    if (pos == line.size() || line[pos] != '=')
        return std::nullopt;
    ++pos;
    while (pos < line.size() && IsSpace(line[pos]))
        ++pos;
    if (pos < line.size() && (line[pos] == '"' || line[pos] == '\'')) {
        const std::size_t close = line.find(line[pos], pos + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        return line.substr(pos + 1, close - pos - 1);
    }
    std::size_t end = pos;
    while (end < line.size() && !IsSpace(line[end]) && line[end] != '>')
        ++end;
    return line.substr(pos, end - pos);
}

// A target that names a file of this folder with the articles' extension: no folder, no
// scheme, no query and no fragment ("#" of a character reference "&#774;" aside, which the
// page writer puts into the href of a name written decomposed on disk).
[[nodiscard]] bool IsArticleTarget(std::string_view target)
{
    if (target.size() <= 4 || target.find_first_of("/:?") != std::string_view::npos)
        return false;
    for (std::size_t hash = target.find('#'); hash != std::string_view::npos; hash = target.find('#', hash + 1)) {
        if (hash == 0 || target[hash - 1] != '&')
            return false;
    }
    const std::string_view ext = target.substr(target.size() - 4);
    return ext[0] == '.' && (ext[1] | 0x20) == 'h' && (ext[2] | 0x20) == 't' && (ext[3] | 0x20) == 'm';
}

std::optional<struct timespec> ModifiedAt(const CString& strPath)
{
    struct stat st {};
    if (::stat(AfxNativePath(strPath).c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mtim;
}

[[nodiscard]] bool Later(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

}  // namespace

IssueCheckResult CheckIssue(const CString& strFolder, std::span<const CString> names)
{
    IssueCheckResult result;
    IssueFindings& findings = result.findings;

    std::vector<CString> articles;
    std::vector<CString> hrefs;
    for (const CString& name : names) {
        if (!(name == kContentsPageName)) {
            articles.push_back(name);
            hrefs.push_back(ContentsHref(strFolder, name));
        }
    }
    const ArticleKeys keys = MakeArticleKeys(hrefs);
    // What a link may reach: the articles and the page itself.
    std::unordered_set<std::string_view> present;
    for (const CString& href : hrefs)
        present.insert(href.view());
    present.insert(kContentsPageName);

    std::vector<int> entries(articles.size(), 0);
    std::vector<bool> untitled(articles.size(), false);
    const CString strPage = strFolder + kPathSeparator + kContentsPageName;

    CFile file;
    CFileException error;
    if (!platform::OpenPageToRead(strPage, file, &error)) {
        if (error.m_cause != CFileException::fileNotFound) {
            result.failure = AfxMessage(AfxMsg::CannotRead, {strPage}, error.Reason());
            return result;
        }
        result.bPageMissing = true;
    } else {
        try {
            CArchive ar(&file, CArchive::load, platform::kPageBuffer);
            CString strLine;
            std::vector<std::size_t> ofLine;
            while (ar.ReadString(strLine)) {
                const std::optional<EntryLine> entry = FindArticlesOfLine(strLine, keys, ofLine);
                if (!entry) {
                    // An entry line of no article: a link to one that is gone?
                    if (!MatchEntryLine(strLine, "href").has_value())
                        continue;
                    const std::optional<std::string_view> target = LinkTarget(strLine.view());
                    if (target && IsArticleTarget(*target) && !present.contains(*target))
                        findings.linksToMissing.emplace_back(*target);
                    continue;
                }
                for (const std::size_t i : ofLine)
                    ++entries[i];
                // The link text is the first link's, the article whose key stands first.
                const CString strText = strLine.Mid(entry->d + 1, entry->e - entry->d - 1);
                if (strText == ContentsLinkText(articles[ofLine.front()]))
                    untitled[ofLine.front()] = true;
            }
        } catch (const CFileException& e) {
            result.failure = AfxMessage(AfxMsg::CannotRead, {strPage}, e.Reason());
            result.findings = {};
            return result;
        }
    }
    result.bPageRead = true;

    const std::optional<struct timespec> pageTime = result.bPageMissing ? std::nullopt : ModifiedAt(strPage);
    for (std::size_t i = 0; i < articles.size(); ++i) {
        if (entries[i] == 0)
            findings.unlinked.push_back(articles[i]);
        if (entries[i] > 1)
            findings.repeated.push_back({articles[i], entries[i]});
        if (untitled[i])
            findings.untitled.push_back(articles[i]);
        if (entries[i] > 0 && pageTime) {
            const std::optional<struct timespec> articleTime = ModifiedAt(strFolder + kPathSeparator + articles[i]);
            if (articleTime && Later(*articleTime, *pageTime))
                findings.changedAfterPage.push_back(articles[i]);
        }
    }
    return result;
}

}  // namespace issue
