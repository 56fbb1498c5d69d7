// SPDX-License-Identifier: MIT
#pragma once
// ArticleStream: korvalent-cli's reading of an article. It gives the lines that the window's
// document keeps in its line store (CKorvalentDoc), each as soon as the filter has made it
// while the article is read, and keeps none of them: the text of a large article goes out as
// cat prints a file, in little memory, and no hand-off file is written. The article is
// opened as the document opens it (a regular file only), and a failure comes back as the
// document's does: the file and the reason.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "document/ArticleCharset.h"
#include "document/MarkupFilter.h"
#include "framework/CString.h"
#include "framework/Messages.h"

class ArticleStream {
public:
    using LineSink = std::function<void(std::string_view line)>;

    // Hands each line of the store to sink, in order. A read error after some lines have gone
    // fails the reading all the same. sink may raise; the reading then fails as it does for a
    // file error. false on failure, with the reason in GetFailure().
    bool ReadLines(const CString& strPathName, const LineSink& sink);

    // The same as the text that korvalent-cli prints (markup::FilterText): the lines cut into
    // the hand-off file's pieces, in the form asked for, handed to write in blocks, on the
    // threads that markup::ThreadsFor gives for the article's size unless threads are given.
    // write is called on one thread at a time, not necessarily the caller's; it may raise,
    // and the reading then fails.
    bool ReadText(const CString& strPathName, markup::TextForm form, const markup::TextWrite& write,
                  std::optional<markup::TextThreads> threads = std::nullopt);

    // The set the article is read in (ArticleCharset.h): what it declares (empty, the
    // default), or the label chosen here, whatever it declares (korvalent-cli text
    // --charset); a label that EncodingForLabel knows and CanRead takes.
    void SetCharsetChoice(std::string strLabel) { m_strCharsetChoice = std::move(strLabel); }
    // How the last reading read the article's bytes (the default for an article of zero bytes
    // or one that could not be read).
    [[nodiscard]] const charset::ArticleCharset& GetCharset() const { return m_charset; }

    // Why the last reading failed (AfxMsg::LoadFailed: the article and the reason), as
    // CDocument::GetLoadFailure says it; empty after one that succeeded.
    [[nodiscard]] const AfxMessage& GetFailure() const { return m_failure; }
    // Whether exhausted memory stopped the filter in the last reading: the lines from there on
    // came as read (entities still decoded), so the text may still hold markup.
    [[nodiscard]] bool FilterFailed() const { return m_bFilterFailed; }

private:
    // Opens the article and calls filter with its reader and its size; a file of zero bytes
    // has no lines, and filter is not called. Turns what is raised into the failure.
    bool Read(const CString& strPathName,
              const std::function<bool(const markup::ArticleFilter::Reader&, unsigned long long)>& filter);

    std::string m_strCharsetChoice;
    charset::ArticleCharset m_charset;
    AfxMessage m_failure;
    bool m_bFilterFailed = false;
};
