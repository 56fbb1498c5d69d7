#include "document/ArticleStream.h"

#include <algorithm>
#include <exception>
#include <new>
#include <sched.h>
#include <thread>

#include "framework/CFile.h"

namespace {

// The sizes from which a reader and a writer, and the parts on several threads, pay for
// their start.
constexpr unsigned long long kOverlapFrom = 4ULL << 20;
constexpr unsigned long long kPartsFrom = 8ULL << 20;

// The processors that this process may run on (taskset, a container's share), at least 1.
unsigned UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<unsigned>(n);
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace

markup::TextThreads ArticleStream::ThreadsFor(unsigned long long nBytes)
{
    static const unsigned nProcessors = UsableProcessors();
    markup::TextThreads threads;
    threads.bOverlap = nProcessors > 1 && nBytes >= kOverlapFrom;
    threads.nFilter = nBytes >= kPartsFrom ? std::min(4U, nProcessors) : 1U;
    return threads;
}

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
        return markup::FilterText(read, static_cast<std::size_t>(nFileBytes), threads.value_or(ThreadsFor(nFileBytes)),
                                  form, write);
    });
}

bool ArticleStream::Read(const CString& strPathName,
                         const std::function<bool(const markup::ArticleFilter::Reader&, unsigned long long)>& filter)
{
    m_failure = AfxMessage();
    m_bFilterFailed = false;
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
            const markup::ArticleFilter::Reader read = [&file](char* p, std::size_t n) {
                return file.Read(p, static_cast<unsigned>(std::min<std::size_t>(n, 1U << 30)));
            };
            m_bFilterFailed = filter(read, nFileBytes);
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
