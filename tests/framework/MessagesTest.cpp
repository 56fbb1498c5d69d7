// SPDX-License-Identifier: MIT
#include "framework/Messages.h"

#include <cerrno>
#include <clocale>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "framework/CodePage.h"

namespace {

// Checks the texts that AfxFormatMessage gives for a message in Russian and in English. Say turns
// each result into UTF-8, so that it compares directly with the literals in the tables. One test
// compares the placeholders of the two languages, one compares filled-in texts, and one repeats a
// system error under several locales, with LocaleScope switching the process's locale for each row
// and putting it back.
std::string Say(const AfxMessage& message, AfxLanguage language)
{
    return codepage::ToUtf8(AfxFormatMessage(message, language));
}

// The placeholders that a text uses: "%1", "%r", ...
std::set<std::string> Placeholders(const std::string& text)
{
    // Looks only at characters that have another after them, so an empty text and a lone percent
    // sign at the end give nothing. The set drops order and repeats: a translation may put %2
    // before %1 and still match.
    std::set<std::string> found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '%')
            found.insert(text.substr(i, 2));
    }
    return found;
}

TEST(Messages, EveryMessageHasBothLanguagesWithTheSamePlaceholders)
{
    // Runs from the number after None up to NameToolBarMoreButtons, so a message numbered beyond
    // that one is checked only once the bound moves.
    for (int n = static_cast<int>(AfxMsg::None) + 1; n <= static_cast<int>(AfxMsg::NameToolBarMoreButtons); ++n) {
        SCOPED_TRACE(n);
        // Unfilled, so that the placeholders show.
        AfxMessage message;
        message.id = static_cast<AfxMsg>(n);
        // A count other than 1 picks the plural wording where a message has two, as UnlistedNames
        // does in the next test's rows.
        message.nCount = 2;
        const std::string russian = codepage::ToUtf8(AfxFormatMessage(message, AfxLanguage::Russian));
        const std::string english = codepage::ToUtf8(AfxFormatMessage(message, AfxLanguage::English));
        EXPECT_FALSE(russian.empty());
        EXPECT_FALSE(english.empty());
        EXPECT_NE(russian, english);
        EXPECT_EQ(Placeholders(russian), Placeholders(english)) << russian << " | " << english;
    }
    EXPECT_EQ(AfxFormatMessage(AfxMessage(), AfxLanguage::Russian), CString());
}

TEST(Messages, NamesReasonsAndCountsAreFilledIn)
{
    // Held as one byte a letter, while the expected texts are UTF-8. The last escape ends at the
    // dot, which is no hex digit.
    const CString page("/issue/\xEE\xE3\xEB.htm");  // "огл" in Windows-1251
    struct Row {
        const char* name;
        AfxMessage message;
        const char* russian;
        const char* english;
    };
    // The count is the total, including the names given: 12 with two names leaves 12 - 2 = 10 for
    // "and 10 more", and 2 with two names leaves none. NoEntryForArticle shows its second name
    // first in both languages, so names cannot simply be filled in as they come.
    const Row rows[] = {
        {"the system's reason is said as the system says it",
         AfxMessage(AfxMsg::CannotWrite, {page}, AfxReason::System(ENOSPC)),
         "Не удалось записать «/issue/огл.htm»: No space left on device.",
         "Cannot write \"/issue/огл.htm\": No space left on device."},
        {"a reason of the program's own is said in the language",
         AfxMessage(AfxMsg::CannotRead, {page}, AfxReason::Own(AfxMsg::ReasonNotRegularFile)),
         "Не удалось прочитать «/issue/огл.htm»: Это не обычный файл.",
         "Cannot read \"/issue/огл.htm\": Not a regular file."},
        {"a reason of another file names it",
         AfxMessage(AfxMsg::LoadFailed, {"/a.htm"}, AfxReason{ENOSPC, AfxMsg::None, "/run/Temp.tmp"}),
         "«/a.htm»: «/run/Temp.tmp»: No space left on device.",
         "\"/a.htm\": \"/run/Temp.tmp\": No space left on device."},
        {"no reason at all", AfxMessage(AfxMsg::CannotWrite, {"/x"}, AfxReason()),
         "Не удалось записать «/x»: Неизвестная ошибка.", "Cannot write \"/x\": Unknown error."},
        {"one name", AfxMessage(AfxMsg::UnlistedNames, {"?.htm"}, {}, 1),
         "Не показан 1 файл: в его имени есть знаки, которых нет в кодировке Windows-1251: «?.htm».",
         "1 file name has no Windows-1251 form and is not listed: \"?.htm\"."},
        {"the names given, and how many more", AfxMessage(AfxMsg::UnlistedNames, {"a?", "b?"}, {}, 12),
         "Не показано файлов: 12. В их именах есть знаки, которых нет в кодировке Windows-1251: «a?», «b?» и ещё 10.",
         "12 file names have no Windows-1251 form and are not listed: \"a?\", \"b?\" and 10 more."},
        {"all the names given", AfxMessage(AfxMsg::UnlistedNames, {"a?", "b?"}, {}, 2),
         "Не показано файлов: 2. В их именах есть знаки, которых нет в кодировке Windows-1251: «a?», «b?».",
         "2 file names have no Windows-1251 form and are not listed: \"a?\", \"b?\"."},
        {"two names in their places", AfxMessage(AfxMsg::NoEntryForArticle, {"b.htm", "/i/index.htm"}),
         "В оглавлении «/i/index.htm» нет ссылки на «b.htm»: создайте оглавление заново (Автоматически), "
         "исправленные названия сохранятся.",
         "\"/i/index.htm\" has no entry for \"b.htm\": make the contents page again (korvalent-cli contents), which "
         "keeps the corrected titles."},
        {"a name with a percent sign is not read as a placeholder",
         AfxMessage(AfxMsg::CannotWrite, {"/100%1.htm"}, AfxReason::System(EACCES)),
         "Не удалось записать «/100%1.htm»: Permission denied.", "Cannot write \"/100%1.htm\": Permission denied."},
    };
    // The system's words are expected in English even inside the Russian text, which holds while
    // the process's locale gives English ones.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Say(row.message, AfxLanguage::Russian), row.russian);
        EXPECT_EQ(Say(row.message, AfxLanguage::English), row.english);
    }
}

// The process's locale for one test, restored after it.
class LocaleScope {
public:
    // A null name only asks for the current locale. The answer is copied at once, since a later
    // setlocale may overwrite the storage it points to.
    explicit LocaleScope(const char* pszLocale) : m_strBefore(std::setlocale(LC_ALL, nullptr))
    {
        // For a locale that is not installed setlocale returns null and changes nothing, so the
        // destructor then sets what is already set.
        m_bMade = std::setlocale(LC_ALL, pszLocale) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, m_strBefore.c_str()); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
    [[nodiscard]] bool Made() const { return m_bMade; }

private:
    std::string m_strBefore;
    bool m_bMade = false;
};

// The system's words come in the locale's language and character set: the window shows
// them as the characters they are, korvalent-cli gives the English words whatever the
// locale.
TEST(Messages, TheSystemsReasonIsTheLocalesInTheWindowAndEnglishInTheBatchTool)
{
    struct Row {
        const char* locale;
        const char* russian;  // the window's message
    };
    const Row rows[] = {
        {"C.UTF-8", "Не удалось записать «/i/index.htm»: No space left on device."},
        {"ru_RU.UTF-8", "Не удалось записать «/i/index.htm»: На устройстве не осталось свободного места."},
        // The words come in Windows-1251 there: taken as they are.
        {"ru_RU.CP1251", "Не удалось записать «/i/index.htm»: На устройстве не осталось свободного места."},
        // "Gerät" has no Windows-1251 form: the English words, not a word with a letter lost.
        {"de_DE.UTF-8", "Не удалось записать «/i/index.htm»: No space left on device."},
    };
    // Made before any row's locale is set: the reason is given as an error number and its words
    // are found at formatting, so one message serves every row.
    const AfxMessage message(AfxMsg::CannotWrite, {"/i/index.htm"}, AfxReason::System(ENOSPC));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        // Lives for one pass of the loop, so the old locale is back before the next row, and also
        // when the assertion below leaves the test.
        const LocaleScope locale(row.locale);
        ASSERT_TRUE(locale.Made()) << "the locale is missing: scripts/test makes it (ensure_locales in scripts/setup.sh)";
        EXPECT_EQ(Say(message, AfxLanguage::Russian), row.russian);
        EXPECT_EQ(Say(message, AfxLanguage::English), "Cannot write \"/i/index.htm\": No space left on device.");
        // The reason alone has no full stop; the message's text adds it.
        EXPECT_EQ(codepage::ToUtf8(AfxFormatReason(AfxReason::System(ENOENT), AfxLanguage::English)),
                  "No such file or directory");
    }
}

}  // namespace
