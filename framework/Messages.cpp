// SPDX-License-Identifier: MIT
#include "framework/Messages.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>

#include "framework/CodePage.h"

namespace {

// A Windows-1251 literal with static storage, so that the table can hold a view of it.
template <codepage::Utf8Literal L>
constexpr auto kW1251 = codepage::Encode<L>();

// One language's wording of a message. Both members are views and own nothing: the Russian ones
// look into the static arrays of kW1251, the English ones into string literals, so a view stays
// valid for as long as the program runs. A view of a temporary string must not be put here.
struct Texts {
    std::string_view text;
    // A singular text may spell out its number, as "1 file name has..." does, because it is chosen
    // just when the count is 1. It can still use the other placeholders, such as %l.
    std::string_view one;  // the singular form of a counted message; empty: the same text
};

// Ties one id to its wording in both languages. The two texts are filled from the same AfxMessage,
// so a placeholder must mean the same thing in both, though the order may differ:
// NoEntryForArticle puts %2 before %1 in Russian and in English alike, and the digit, not the
// position in the text, selects the name.
struct Row {
    AfxMsg id;
    Texts russian;
    Texts english;
};

// Rows are found by id, so their order is free; of two rows with one id the first would win, and
// an id with no row formats as empty text. The Reason rows end without a full stop, because they
// are spliced into sentences in place of %r. A text need not use every name: NoContentsPage shows
// %2 alone, so its page must still be the second name. The MoreNames texts begin with a space
// because they are appended directly to a list.
constexpr Row kRows[] = {
    {AfxMsg::ReasonNotRegularFile, {kW1251<"Это не обычный файл">.view(), {}}, {"Not a regular file", {}}},
    {AfxMsg::ReasonInvalidFileName, {kW1251<"Недопустимое имя файла">.view(), {}}, {"Invalid file name", {}}},
    {AfxMsg::ReasonUnknown, {kW1251<"Неизвестная ошибка">.view(), {}}, {"Unknown error", {}}},
    {AfxMsg::ReasonOutOfMemory, {kW1251<"Не хватает памяти">.view(), {}}, {"Out of memory", {}}},
    {AfxMsg::ReasonNotParsed, {kW1251<"Не удалось разобрать HTML">.view(), {}}, {"The HTML could not be parsed", {}}},
    {AfxMsg::ReasonTitleTooLong,
     {kW1251<"название статьи длиннее мегабайта, оно не прочитано">.view(), {}},
     {"the article's title is longer than a megabyte and was not read", {}}},
    {AfxMsg::ReasonReplacedWhileWriting,
     {kW1251<"файл заменили другим, пока он записывался">.view(), {}},
     {"it was replaced by another file while it was being written", {}}},
    {AfxMsg::ReasonNoPrivateDir,
     {kW1251<"нет личной папки программы для нового содержимого">.view(), {}},
     {"there is no private directory for the new contents", {}}},
    {AfxMsg::ReasonFolderNotOwned,
     {kW1251<"папка принадлежит другому пользователю">.view(), {}},
     {"the folder belongs to another user", {}}},
    {AfxMsg::ReasonFolderWritableByOthers,
     {kW1251<"в папку могут писать другие пользователи">.view(), {}},
     {"other users may write in the folder", {}}},
    {AfxMsg::ReasonNotAFolder, {kW1251<"это не папка">.view(), {}}, {"it is not a folder", {}}},
    {AfxMsg::ReasonCopyDamaged,
     {kW1251<"копия не содержит прежнюю страницу целиком">.view(), {}},
     {"the copy does not hold the old page whole", {}}},

    {AfxMsg::CannotWrite, {kW1251<"Не удалось записать «%1»: %r.">.view(), {}}, {"Cannot write \"%1\": %r.", {}}},
    {AfxMsg::LinkNotFollowed,
     {kW1251<"Не удалось записать «%1»: это символическая ссылка на «%2», а программа не пишет по ссылке и не "
             "заменяет её. Ничего не записано.">.view(),
      {}},
     {"Cannot write \"%1\": it is a symbolic link to \"%2\", and a link is neither followed nor replaced; "
      "nothing was written.",
      {}}},
    {AfxMsg::RecoveryCopyNotKept,
     {kW1251<"Не удалось записать «%1»: перед перезаписью на месте не удалось сохранить копию прежней страницы "
             "в «%2» (%r). Ничего не записано.">.view(),
      {}},
     {"Cannot write \"%1\": no copy of the old page could be kept in \"%2\" before rewriting it in place (%r); "
      "nothing was written.",
      {}}},
    {AfxMsg::AttributeNotKept,
     {kW1251<"Не удалось записать «%1»: новой странице не удалось передать расширенный атрибут %2 (%r). "
             "Ничего не записано.">.view(),
      {}},
     {"Cannot write \"%1\": its extended attribute %2 could not be given to the new page (%r); nothing was "
      "written.",
      {}}},
    {AfxMsg::AttributesUnreadable,
     {kW1251<"Не удалось записать «%1»: не удалось прочитать расширенные атрибуты страницы (%r). "
             "Ничего не записано.">.view(),
      {}},
     {"Cannot write \"%1\": its extended attributes could not be read (%r); nothing was written.", {}}},
    {AfxMsg::PageTornCopyKept,
     {kW1251<"Не удалось записать «%1»: %r. Страница может быть повреждена; её прежнее содержимое сохранено в "
             "«%2», и следующая запись страницы вернёт его.">.view(),
      {}},
     {"Cannot write \"%1\": %r; the page may be damaged, and its old contents are kept in \"%2\", from which "
      "the next write of the page puts it right.",
      {}}},
    {AfxMsg::CannotRead, {kW1251<"Не удалось прочитать «%1»: %r.">.view(), {}}, {"Cannot read \"%1\": %r.", {}}},
    {AfxMsg::CannotReadFolder,
     {kW1251<"Не удалось прочитать папку «%1»: %r.">.view(), {}},
     {"Cannot read the folder \"%1\": %r.", {}}},
    {AfxMsg::LoadFailed, {kW1251<"«%1»: %r.">.view(), {}}, {"\"%1\": %r.", {}}},
    {AfxMsg::UnlistedNames,
     {kW1251<"Не показано файлов: %n. В их именах есть знаки, которых нет в кодировке Windows-1251: %l.">.view(),
      kW1251<"Не показан 1 файл: в его имени есть знаки, которых нет в кодировке Windows-1251: %l.">.view()},
     {"%n file names have no Windows-1251 form and are not listed: %l.",
      "1 file name has no Windows-1251 form and is not listed: %l."}},
    {AfxMsg::FolderUnmappable,
     {kW1251<"Папку «%1» нельзя выбрать: в её пути есть знаки, которых нет в кодировке Windows-1251.">.view(), {}},
     {"The folder \"%1\" cannot be used: its path has characters outside the Windows-1251 code page.", {}}},
    {AfxMsg::OldPageUnreadable,
     {kW1251<"Не удалось прочитать прежнее оглавление «%1»: %r. Исправленные названия не перенесены: "
             "оглавление составлено из имён файлов.">.view(),
      {}},
     {"Cannot read the old contents page \"%1\": %r. The corrected titles are not carried over: "
      "the page is made from the file names.",
      {}}},
    {AfxMsg::NoEntryForPage,
     {kW1251<"Статья не выбрана («%1» — само оглавление): откройте статью из списка двойным щелчком, "
             "затем откорректируйте её название.">.view(),
      {}},
     {"\"%1\" is the contents page itself, not an article: open an article from the list with a "
      "double-click, then correct its title.",
      {}}},
    {AfxMsg::OpenShownAgain,
     {kW1251<"Статья не выбрана: после создания оглавления или корректировки откройте «%1» ещё раз двойным "
             "щелчком в списке, затем откорректируйте её название.">.view(),
      {}},
     {"No article is chosen since the contents page was made or corrected: open \"%1\" again with a "
      "double-click in the list, then correct its title.",
      {}}},
    {AfxMsg::NoEntryForArticle,
     {kW1251<"В оглавлении «%2» нет ссылки на «%1»: создайте оглавление заново (Автоматически), исправленные "
             "названия сохранятся.">.view(),
      {}},
     {"\"%2\" has no entry for \"%1\": make the contents page again (korvalent-cli contents), which keeps the "
      "corrected titles.",
      {}}},
    {AfxMsg::EntryWithoutText,
     {kW1251<"В оглавлении «%2» у ссылки на «%1» нет текста, который можно исправить: ни «</a>» до следующей "
             "ссылки, ни «<» в той же строке. Допишите «</a>» после названия в самой странице.">.view(),
      {}},
     {"The link to \"%1\" in \"%2\" has no link text to correct: no \"</a>\" before the next link, nor a \"<\" on "
      "its line. Add the \"</a>\" after the title in the page itself.",
      {}}},
    {AfxMsg::NoContentsPage,
     {kW1251<"Оглавления «%2» ещё нет: сначала создайте его (Автоматически).">.view(), {}},
     {"There is no contents page \"%2\" yet: make it first (korvalent-cli contents).", {}}},
    {AfxMsg::PageBusy,
     {kW1251<"«%1» сейчас записывает другая копия Korvalent; программа ждёт, пока она закончит.">.view(), {}},
     {"another Korvalent is writing \"%1\"; waiting until it is done", {}}},
    {AfxMsg::PageBusyNoWait,
     {kW1251<"Не удалось записать «%1»: её сейчас записывает другая копия Korvalent. Ничего не записано.">.view(),
      {}},
     {"Cannot write \"%1\": another Korvalent is writing it; nothing was written.", {}}},
    {AfxMsg::PageRepaired,
     {kW1251<"Страница «%1» осталась повреждённой после записи, которая не завершилась: её прежнее содержимое "
             "восстановлено из копии, сделанной перед той записью.">.view(),
      {}},
     {"\"%1\" was left damaged by a write that did not finish; it was repaired from the copy made before that "
      "write",
      {}}},
    {AfxMsg::PageNotRepaired,
     {kW1251<"Не удалось записать «%1»: страница осталась повреждённой после записи, которая не завершилась, "
             "а её прежнее содержимое не удалось вернуть из копии «%2» (%r). Ничего не записано.">.view(),
      {}},
     {"Cannot write \"%1\": it was left damaged by a write that did not finish, and its old contents could not "
      "be put back from its copy \"%2\" (%r); nothing was written.",
      {}}},
    {AfxMsg::PageCopyPending,
     {kW1251<"«%1»: от записи, которая не завершилась, осталась копия страницы «%2»; следующая запись страницы "
             "всё уладит.">.view(),
      {}},
     {"\"%1\": a write that did not finish left a copy of the page in \"%2\"; the next write of the page "
      "puts it right",
      {}}},
    {AfxMsg::PageReadFromCopy,
     {kW1251<"«%1» осталась повреждённой после записи, которая не завершилась: она прочитана из копии «%2», "
             "а следующая запись страницы её восстановит.">.view(),
      {}},
     {"\"%1\" was left damaged by a write that did not finish: it is read from its copy \"%2\", and the next "
      "write of the page repairs it",
      {}}},
    {AfxMsg::NoArticles,
     {kW1251<"В папке «%1» нет файлов .htm: ничего не записано.">.view(), {}},
     {"no .htm files in \"%1\": nothing written", {}}},
    {AfxMsg::CharsetUnknown,
     {kW1251<"«%1»: объявленная кодировка «%2» программе неизвестна, статья прочитана как Windows-1251.">.view(), {}},
     {"\"%1\" declares the character set \"%2\", which is not known here: it is read as Windows-1251.", {}}},
    {AfxMsg::CharsetInvalid,
     {kW1251<"«%1»: статья объявлена в кодировке %2, но её байты в этой кодировке недопустимы (первый неверный "
             "байт на позиции %3), статья прочитана как Windows-1251.">.view(),
      {}},
     {"\"%1\" is not valid %2 (the first bad byte is at offset %3): it is read as Windows-1251.", {}}},
    {AfxMsg::CharsetFromMark,
     {kW1251<"«%1»: по метке порядка байтов статья в кодировке %2, она перекодирована в Windows-1251.">.view(), {}},
     {"\"%1\" is in %2, as its byte order mark says: converted to Windows-1251.", {}}},
    {AfxMsg::CharsetFromDeclaration,
     {kW1251<"«%1»: статья объявлена в кодировке %2 («%3»), она перекодирована в Windows-1251.">.view(), {}},
     {"\"%1\" is in %2, as it declares (\"%3\"): converted to Windows-1251.", {}}},
    {AfxMsg::CharsetFromChoice,
     {kW1251<"«%1»: статья прочитана в выбранной кодировке %2 и перекодирована в Windows-1251.">.view(), {}},
     {"\"%1\" is read as %2, as chosen: converted to Windows-1251.", {}}},
    {AfxMsg::FolderGone,
     {kW1251<"Папка «%1» удалена или переименована: список статей пуст. Выберите папку номера снова.">.view(), {}},
     {"The folder \"%1\" was removed or renamed: the list of articles is empty. Choose the issue folder again.",
      {}}},
    {AfxMsg::ArticleCount, {kW1251<"Статей в папке: %n">.view(), {}}, {"Articles in the folder: %n", {}}},
    {AfxMsg::MoreNames, {kW1251<" и ещё %n">.view(), {}}, {" and %n more", {}}},
    {AfxMsg::NameToolBarMoreButtons, {kW1251<"Другие кнопки панели">.view(), {}}, {"More buttons of the bar", {}}},
};

// A linear search is enough here: the table is small and is consulted only when a message is put
// into words. The pointer refers to static storage, so callers may keep it.
const Row* RowOf(AfxMsg id)
{
    for (const Row& row : kRows) {
        if (row.id == id)
            return &row;
    }
    // Reached for AfxMsg::None, which has no row, and for an id whose row was not added. TextOf
    // turns it into empty text, so a forgotten row shows as a blank message, not as a failure.
    return nullptr;
}

// Gives the raw text with its placeholders still in it. AfxFormatMessage fills them in;
// AfxFormatReason uses the text as it stands.
std::string_view TextOf(AfxMsg id, AfxLanguage language, bool bSingular)
{
    const Row* pRow = RowOf(id);
    if (!pRow)
        return {};
    const Texts& texts = language == AfxLanguage::Russian ? pRow->russian : pRow->english;
    // Asking for the singular is harmless for a message without one: the ordinary text is used.
    // With a count of 1, UnlistedNames gives its singular form, while ArticleCount gives "Articles
    // in the folder: 1" from its only text.
    return bSingular && !texts.one.empty() ? texts.one : texts.text;
}

// The text in the locale's character set (nl_langinfo(CODESET)) as UTF-8; nothing when it
// cannot be converted.
std::optional<std::string> LocaleTextToUtf8(std::string_view text)
{
    // This reflects the locale the process has set, which is also the one whose character set
    // strerror_r uses for its words, so the two agree as long as the locale is not changed in
    // between.
    const char* pszCodeset = ::nl_langinfo(CODESET);
    // The common case needs no converter. The bytes are passed on unchecked here;
    // codepage::FromUtf8 is what the caller applies to them next.
    if (pszCodeset && (std::strcmp(pszCodeset, "UTF-8") == 0 || std::strcmp(pszCodeset, "utf8") == 0))
        return std::string(text);
    // A null or empty codeset name is taken as ASCII, so that plain English words still convert,
    // while a byte above 127 makes the conversion fail and leads to the English fallback.
    const iconv_t cd = ::iconv_open("UTF-8", pszCodeset && *pszCodeset ? pszCodeset : "ASCII");
    // iconv_open reports failure by the value -1 cast to its handle type, not by null. There is no
    // descriptor to close on this path.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // iconv takes a pointer to non-const characters and moves it forward, so it gets a copy of its
    // own to walk over.
    std::string in(text);
    // A character takes at least one byte in the source and at most four in UTF-8, so four times
    // the input leaves room for the result in one call. The extra 4 keep the buffer from being
    // empty when the input is.
    std::string out(4 * in.size() + 4, '\0');
    char* pIn = in.data();
    std::size_t nIn = in.size();
    char* pOut = out.data();
    std::size_t nOut = out.size();
    // iconv advances both pointers and lowers both counts as it goes, so afterwards nOut is the
    // space left over, which the resize below relies on.
    const std::size_t result = ::iconv(cd, &pIn, &nIn, &pOut, &nOut);
    ::iconv_close(cd);
    // An invalid or cut-off sequence ends here, and the part already converted is dropped. A
    // positive result, the number of characters converted irreversibly, is accepted.
    if (result == static_cast<std::size_t>(-1))
        return std::nullopt;
    // Cuts off the unused tail. Six Cyrillic letters in KOI8-R are 6 bytes: the buffer has 28, the
    // letters fill 12, nOut is left at 16, and 28 - 16 = 12 bytes remain.
    out.resize(out.size() - nOut);
    return out;
}

// The system's words for an errno value in the C locale: English, in ASCII.
CString EnglishSystemReason(int nErrno)
{
    // Made on the first call and kept until the process ends, so it is never freed. Being a
    // separate locale object, it gives English words without touching the process's own locale,
    // which other threads may be using.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // Without the locale object the number itself is given, as in "error 28", so the reason is
    // never blank.
    if (!c)
        return CString("error " + std::to_string(nErrno));
    return CString(::strerror_l(nErrno, c));
}

// The system's words in the language of the process's locale (LC_MESSAGES), which come in
// the locale's character set: Russian under ru_RU.UTF-8. Where they have no Windows-1251
// form (the words of a language the code page cannot write), the English words.
CString LocaleSystemReason(int nErrno)
{
    // Must outlive the conversion below, since the returned pointer may lead into it; for a number
    // the system does not know, the text is typically composed here.
    char buffer[256];
    // The GNU strerror_r: it answers a pointer to the text, which may not be the buffer.
    const char* pszText = ::strerror_r(nErrno, buffer, sizeof buffer);
    // Two conversions in a row, locale set to UTF-8 and UTF-8 to Windows-1251, and either may give
    // nothing. Both failures fall through to the English words at the end, which are ASCII and so
    // need no conversion.
    if (const std::optional<std::string> utf8 = LocaleTextToUtf8(pszText ? pszText : "")) {
        if (std::optional<CString> strReason = codepage::FromUtf8(*utf8))
            return *strReason;
    }
    return EnglishSystemReason(nErrno);
}

}  // namespace

CString AfxFormatReason(const AfxReason& reason, AfxLanguage language)
{
    // A nonzero errno wins even if a reason of the program's own is set too. With neither,
    // ReasonUnknown stands in, because None has no row and would leave the sentence with a gap.
    // The own text is inserted without expanding placeholders, so it should be one of the Reason
    // ids: the %1 of CannotWrite would appear literally.
    CString strReason;
    if (reason.nErrno != 0)
        strReason = language == AfxLanguage::Russian ? LocaleSystemReason(reason.nErrno)
                                                     : EnglishSystemReason(reason.nErrno);
    else
        strReason = CString(TextOf(reason.own == AfxMsg::None ? AfxMsg::ReasonUnknown : reason.own, language, false));
    if (reason.strFile.IsEmpty())
        return strReason;
    // The quotation marks go through _w1251 because the result is Windows-1251, where each is one
    // byte; a plain literal would bring in its UTF-8 bytes. The English quote is ASCII and needs
    // no conversion.
    static constexpr auto kOpen = "«"_w1251;
    static constexpr auto kClose = "»"_w1251;
    const bool bRussian = language == AfxLanguage::Russian;
    return CString(bRussian ? kOpen.view() : "\"") + reason.strFile + CString(bRussian ? kClose.view() : "\"") +
           ": " + strReason;
}

namespace {

// %l: every name quoted, then how many more the count holds.
std::string NameList(const AfxMessage& message, AfxLanguage language)
{
    const bool bRussian = language == AfxLanguage::Russian;
    static constexpr auto kOpen = "«"_w1251;
    static constexpr auto kClose = "»"_w1251;
    std::string list;
    for (const CString& name : message.names) {
        // Tells the first name from the later ones. It works even if the first name is empty,
        // since its two quotes have already made the list non-empty.
        if (!list.empty())
            list += ", ";
        list += bRussian ? kOpen.view() : "\"";
        list += name.view();
        list += bRussian ? kClose.view() : "\"";
    }
    const auto nGiven = static_cast<long long>(message.names.size());
    // The count includes the names given. Three names with a count of 5 end in " and 2 more"; a
    // count equal to or below the number of names, such as the default 0, adds nothing. With no
    // names at all, a count of 5 gives just "5". The nested AfxFormatMessage call cannot come back
    // here, because the MoreNames texts hold %n and no %l; adding %l to them would break that.
    if (nGiven == 0 && message.nCount > 0)
        list += std::to_string(message.nCount);
    else if (message.nCount > nGiven)
        list += AfxFormatMessage(AfxMessage(AfxMsg::MoreNames, {}, {}, message.nCount - nGiven), language).view();
    return list;
}

}  // namespace

CString AfxFormatMessage(const AfxMessage& message, AfxLanguage language)
{
    // The count selects the wording even if the text never shows it, so a message that has a
    // singular form needs its true count in nCount.
    const std::string_view text = TextOf(message.id, language, message.nCount == 1);
    std::string out;
    out.reserve(text.size() + 64);
    // One pass over the template alone. Inserted names and reasons go to the output and are not
    // scanned again, so a file called "50%r.htm" appears exactly so. Going byte by byte is sound
    // because each Windows-1251 character is one byte.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A percent sign at the very end has no key after it and is copied as it is; the test also
        // keeps the read of the next character within the text.
        if (c != '%' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const char key = text[++i];
        // A single digit is read, so at most nine names can be addressed: "%12" is the first name
        // followed by "2". "%0" is no name and is copied unchanged by the last branch.
        if (key >= '1' && key <= '9') {
            const auto n = static_cast<std::size_t>(key - '1');
            // A placeholder without a matching name disappears silently, leaving empty quotes
            // where the text quotes it, so callers must give as many names as the highest digit
            // used.
            if (n < message.names.size())
                out += message.names[n].view();
        } else if (key == 'r') {
            out += AfxFormatReason(message.reason, language).view();
        } else if (key == 'n') {
            out += std::to_string(message.nCount);
        } else if (key == 'l') {
            out += NameList(message, language);
        } else {
            // An unknown key keeps both characters, which makes a mistyped placeholder visible in
            // the message. There is no escape: "%%" comes out as two percent signs.
            out += c;
            out += key;
        }
    }
    return CString(out);
}
