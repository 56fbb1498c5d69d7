// SPDX-License-Identifier: MIT
#include "document/ArticleCharset.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <utility>
#include <vector>

#include "document/HtmlChars.h"
#include "framework/CodePage.h"

namespace charset {

namespace {

using html::AsciiLower;
using html::IsAsciiLetter;
using html::IsSpace;

constexpr std::size_t npos = std::string_view::npos;

// A row pairs a label, written in lower case because HasAt lowers only the text it is given, with
// the set's name, spelled exactly as in kSets because SetOf compares case and all. A new row whose
// set has no kSets row would be found by EncodingForLabel and then refused by CanRead.
struct Label {
    std::string_view label;
    std::string_view encoding;
};

// The labels of the Encoding Standard and the sets they name.
constexpr Label kLabels[] = {
    {"unicode-1-1-utf-8", "UTF-8"}, {"unicode11utf8", "UTF-8"}, {"unicode20utf8", "UTF-8"},
    {"utf-8", "UTF-8"}, {"utf8", "UTF-8"}, {"x-unicode20utf8", "UTF-8"},

    {"866", "IBM866"}, {"cp866", "IBM866"}, {"csibm866", "IBM866"}, {"ibm866", "IBM866"},
    {"csisolatin2", "ISO-8859-2"}, {"iso-8859-2", "ISO-8859-2"}, {"iso-ir-101", "ISO-8859-2"},
    {"iso8859-2", "ISO-8859-2"}, {"iso88592", "ISO-8859-2"}, {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"}, {"l2", "ISO-8859-2"}, {"latin2", "ISO-8859-2"},
    {"csisolatin3", "ISO-8859-3"}, {"iso-8859-3", "ISO-8859-3"}, {"iso-ir-109", "ISO-8859-3"},
    {"iso8859-3", "ISO-8859-3"}, {"iso88593", "ISO-8859-3"}, {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"}, {"l3", "ISO-8859-3"}, {"latin3", "ISO-8859-3"},
    {"csisolatin4", "ISO-8859-4"}, {"iso-8859-4", "ISO-8859-4"}, {"iso-ir-110", "ISO-8859-4"},
    {"iso8859-4", "ISO-8859-4"}, {"iso88594", "ISO-8859-4"}, {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"}, {"l4", "ISO-8859-4"}, {"latin4", "ISO-8859-4"},
    {"csisolatincyrillic", "ISO-8859-5"}, {"cyrillic", "ISO-8859-5"}, {"iso-8859-5", "ISO-8859-5"},
    {"iso-ir-144", "ISO-8859-5"}, {"iso8859-5", "ISO-8859-5"}, {"iso88595", "ISO-8859-5"},
    {"iso_8859-5", "ISO-8859-5"}, {"iso_8859-5:1988", "ISO-8859-5"},
    {"arabic", "ISO-8859-6"}, {"asmo-708", "ISO-8859-6"}, {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"}, {"csisolatinarabic", "ISO-8859-6"}, {"ecma-114", "ISO-8859-6"},
    {"iso-8859-6", "ISO-8859-6"}, {"iso-8859-6-e", "ISO-8859-6"}, {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-ir-127", "ISO-8859-6"}, {"iso8859-6", "ISO-8859-6"}, {"iso88596", "ISO-8859-6"},
    {"iso_8859-6", "ISO-8859-6"}, {"iso_8859-6:1987", "ISO-8859-6"},
    {"csisolatingreek", "ISO-8859-7"}, {"ecma-118", "ISO-8859-7"}, {"elot_928", "ISO-8859-7"},
    {"greek", "ISO-8859-7"}, {"greek8", "ISO-8859-7"}, {"iso-8859-7", "ISO-8859-7"},
    {"iso-ir-126", "ISO-8859-7"}, {"iso8859-7", "ISO-8859-7"}, {"iso88597", "ISO-8859-7"},
    {"iso_8859-7", "ISO-8859-7"}, {"iso_8859-7:1987", "ISO-8859-7"}, {"sun_eu_greek", "ISO-8859-7"},
    {"csiso88598e", "ISO-8859-8"}, {"csisolatinhebrew", "ISO-8859-8"}, {"hebrew", "ISO-8859-8"},
    {"iso-8859-8", "ISO-8859-8"}, {"iso-8859-8-e", "ISO-8859-8"}, {"iso-ir-138", "ISO-8859-8"},
    {"iso8859-8", "ISO-8859-8"}, {"iso88598", "ISO-8859-8"}, {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"}, {"visual", "ISO-8859-8"},
    {"csiso88598i", "ISO-8859-8-I"}, {"iso-8859-8-i", "ISO-8859-8-I"}, {"logical", "ISO-8859-8-I"},
    {"csisolatin6", "ISO-8859-10"}, {"iso-8859-10", "ISO-8859-10"}, {"iso-ir-157", "ISO-8859-10"},
    {"iso8859-10", "ISO-8859-10"}, {"iso885910", "ISO-8859-10"}, {"l6", "ISO-8859-10"},
    {"latin6", "ISO-8859-10"},
    {"iso-8859-13", "ISO-8859-13"}, {"iso8859-13", "ISO-8859-13"}, {"iso885913", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"}, {"iso8859-14", "ISO-8859-14"}, {"iso885914", "ISO-8859-14"},
    {"csisolatin9", "ISO-8859-15"}, {"iso-8859-15", "ISO-8859-15"}, {"iso8859-15", "ISO-8859-15"},
    {"iso885915", "ISO-8859-15"}, {"iso_8859-15", "ISO-8859-15"}, {"l9", "ISO-8859-15"},
    {"iso-8859-16", "ISO-8859-16"},
    {"cskoi8r", "KOI8-R"}, {"koi", "KOI8-R"}, {"koi8", "KOI8-R"}, {"koi8-r", "KOI8-R"}, {"koi8_r", "KOI8-R"},
    {"koi8-ru", "KOI8-U"}, {"koi8-u", "KOI8-U"},
    {"csmacintosh", "macintosh"}, {"mac", "macintosh"}, {"macintosh", "macintosh"}, {"x-mac-roman", "macintosh"},
    {"dos-874", "windows-874"}, {"iso-8859-11", "windows-874"}, {"iso8859-11", "windows-874"},
    {"iso885911", "windows-874"}, {"tis-620", "windows-874"}, {"windows-874", "windows-874"},
    {"cp1250", "windows-1250"}, {"windows-1250", "windows-1250"}, {"x-cp1250", "windows-1250"},
    {"cp1251", "windows-1251"}, {"windows-1251", "windows-1251"}, {"x-cp1251", "windows-1251"},
    {"ansi_x3.4-1968", "windows-1252"}, {"ascii", "windows-1252"}, {"cp1252", "windows-1252"},
    {"cp819", "windows-1252"}, {"csisolatin1", "windows-1252"}, {"ibm819", "windows-1252"},
    {"iso-8859-1", "windows-1252"}, {"iso-ir-100", "windows-1252"}, {"iso8859-1", "windows-1252"},
    {"iso88591", "windows-1252"}, {"iso_8859-1", "windows-1252"}, {"iso_8859-1:1987", "windows-1252"},
    {"l1", "windows-1252"}, {"latin1", "windows-1252"}, {"us-ascii", "windows-1252"},
    {"windows-1252", "windows-1252"}, {"x-cp1252", "windows-1252"},
    {"cp1253", "windows-1253"}, {"windows-1253", "windows-1253"}, {"x-cp1253", "windows-1253"},
    {"cp1254", "windows-1254"}, {"csisolatin5", "windows-1254"}, {"iso-8859-9", "windows-1254"},
    {"iso-ir-148", "windows-1254"}, {"iso8859-9", "windows-1254"}, {"iso88599", "windows-1254"},
    {"iso_8859-9", "windows-1254"}, {"iso_8859-9:1989", "windows-1254"}, {"l5", "windows-1254"},
    {"latin5", "windows-1254"}, {"windows-1254", "windows-1254"}, {"x-cp1254", "windows-1254"},
    {"cp1255", "windows-1255"}, {"windows-1255", "windows-1255"}, {"x-cp1255", "windows-1255"},
    {"cp1256", "windows-1256"}, {"windows-1256", "windows-1256"}, {"x-cp1256", "windows-1256"},
    {"cp1257", "windows-1257"}, {"windows-1257", "windows-1257"}, {"x-cp1257", "windows-1257"},
    {"cp1258", "windows-1258"}, {"windows-1258", "windows-1258"}, {"x-cp1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"}, {"x-mac-ukrainian", "x-mac-cyrillic"},

    {"chinese", "GBK"}, {"csgb2312", "GBK"}, {"csiso58gb231280", "GBK"}, {"gb2312", "GBK"},
    {"gb_2312", "GBK"}, {"gb_2312-80", "GBK"}, {"gbk", "GBK"}, {"iso-ir-58", "GBK"}, {"x-gbk", "GBK"},
    {"gb18030", "gb18030"},
    {"big5", "Big5"}, {"big5-hkscs", "Big5"}, {"cn-big5", "Big5"}, {"csbig5", "Big5"}, {"x-x-big5", "Big5"},
    {"cseucpkdfmtjapanese", "EUC-JP"}, {"euc-jp", "EUC-JP"}, {"x-euc-jp", "EUC-JP"},
    {"csiso2022jp", "ISO-2022-JP"}, {"iso-2022-jp", "ISO-2022-JP"},
    {"csshiftjis", "Shift_JIS"}, {"ms932", "Shift_JIS"}, {"ms_kanji", "Shift_JIS"}, {"shift-jis", "Shift_JIS"},
    {"shift_jis", "Shift_JIS"}, {"sjis", "Shift_JIS"}, {"windows-31j", "Shift_JIS"}, {"x-sjis", "Shift_JIS"},
    {"cseuckr", "EUC-KR"}, {"csksc56011987", "EUC-KR"}, {"euc-kr", "EUC-KR"}, {"iso-ir-149", "EUC-KR"},
    {"korean", "EUC-KR"}, {"ks_c_5601-1987", "EUC-KR"}, {"ks_c_5601-1989", "EUC-KR"}, {"ksc5601", "EUC-KR"},
    {"ksc_5601", "EUC-KR"}, {"windows-949", "EUC-KR"},

    {"csiso2022kr", "replacement"}, {"hz-gb-2312", "replacement"}, {"iso-2022-cn", "replacement"},
    {"iso-2022-cn-ext", "replacement"}, {"iso-2022-kr", "replacement"}, {"replacement", "replacement"},
    {"unicodefffe", "UTF-16BE"}, {"utf-16be", "UTF-16BE"},
    {"csunicode", "UTF-16LE"}, {"iso-10646-ucs-2", "UTF-16LE"}, {"ucs-2", "UTF-16LE"}, {"unicode", "UTF-16LE"},
    {"unicodefeff", "UTF-16LE"}, {"utf-16", "UTF-16LE"}, {"utf-16le", "UTF-16LE"},
    {"x-user-defined", "x-user-defined"},
};

// How the bytes of a set become code points.
enum class Decoder {
    None,  // no text can be read in the set
    // The bytes are Windows-1251 already, so there is nothing to decode.
    PassThrough,
    Utf8,
    Utf16LE,
    Utf16BE,
    // ASCII stays as it is, and the upper 128 bytes become U+F780 to U+F7FF.
    UserDefined,
    Iconv,
};

// pszIconv is set for the rows decoded by Iconv and null for the others, so it may be used only
// after the decoder has been checked.
struct SetInfo {
    std::string_view encoding;
    Decoder decoder;
    const char* pszIconv;  // the glibc iconv table that comes closest to the standard's
};

// Where the standard's set and glibc's table of the same name differ, the glibc table that
// matches it better: KOI8-U is the standard's Ukrainian and Belarusian KOI8 (KOI8-RU),
// x-mac-cyrillic the Mac OS Ukrainian table, GBK decodes as gb18030, Big5 with the HKSCS
// additions, Shift_JIS and EUC-KR as the Windows code pages 932 and 949. A byte that the
// standard maps and glibc's table does not (windows-1252's 0x81, say) counts as invalid.
constexpr SetInfo kSets[] = {
    {"UTF-8", Decoder::Utf8, nullptr},
    {"UTF-16LE", Decoder::Utf16LE, nullptr},
    {"UTF-16BE", Decoder::Utf16BE, nullptr},
    {"x-user-defined", Decoder::UserDefined, nullptr},
    {"windows-1251", Decoder::PassThrough, nullptr},
    {"replacement", Decoder::None, nullptr},
    {"IBM866", Decoder::Iconv, "IBM866"},
    {"ISO-8859-2", Decoder::Iconv, "ISO-8859-2"},
    {"ISO-8859-3", Decoder::Iconv, "ISO-8859-3"},
    {"ISO-8859-4", Decoder::Iconv, "ISO-8859-4"},
    {"ISO-8859-5", Decoder::Iconv, "ISO-8859-5"},
    {"ISO-8859-6", Decoder::Iconv, "ISO-8859-6"},
    {"ISO-8859-7", Decoder::Iconv, "ISO-8859-7"},
    {"ISO-8859-8", Decoder::Iconv, "ISO-8859-8"},
    {"ISO-8859-8-I", Decoder::Iconv, "ISO-8859-8"},
    {"ISO-8859-10", Decoder::Iconv, "ISO-8859-10"},
    {"ISO-8859-13", Decoder::Iconv, "ISO-8859-13"},
    {"ISO-8859-14", Decoder::Iconv, "ISO-8859-14"},
    {"ISO-8859-15", Decoder::Iconv, "ISO-8859-15"},
    {"ISO-8859-16", Decoder::Iconv, "ISO-8859-16"},
    {"KOI8-R", Decoder::Iconv, "KOI8-R"},
    {"KOI8-U", Decoder::Iconv, "KOI8-RU"},
    {"macintosh", Decoder::Iconv, "MACINTOSH"},
    {"windows-874", Decoder::Iconv, "CP874"},
    {"windows-1250", Decoder::Iconv, "CP1250"},
    {"windows-1252", Decoder::Iconv, "CP1252"},
    {"windows-1253", Decoder::Iconv, "CP1253"},
    {"windows-1254", Decoder::Iconv, "CP1254"},
    {"windows-1255", Decoder::Iconv, "CP1255"},
    {"windows-1256", Decoder::Iconv, "CP1256"},
    {"windows-1257", Decoder::Iconv, "CP1257"},
    {"windows-1258", Decoder::Iconv, "CP1258"},
    {"x-mac-cyrillic", Decoder::Iconv, "MAC-UK"},
    {"GBK", Decoder::Iconv, "GB18030"},
    {"gb18030", Decoder::Iconv, "GB18030"},
    {"Big5", Decoder::Iconv, "BIG5-HKSCS"},
    {"EUC-JP", Decoder::Iconv, "EUC-JP"},
    {"ISO-2022-JP", Decoder::Iconv, "ISO-2022-JP"},
    {"Shift_JIS", Decoder::Iconv, "CP932"},
    {"EUC-KR", Decoder::Iconv, "CP949"},
};

// Takes a set's name, not a label, and compares it exactly: "UTF-8" finds its row, "utf-8" gives
// nullptr. The pointer leads into the constant table and stays valid as long as the program runs.
const SetInfo* SetOf(std::string_view encoding)
{
    for (const SetInfo& set : kSets) {
        if (set.encoding == encoding)
            return &set;
    }
    return nullptr;
}

// Whether bytes holds lower at pos, ASCII letters in any case.
[[nodiscard]] bool HasAt(std::string_view bytes, std::size_t pos, std::string_view lower)
{
    // The first test keeps the subtraction from wrapping round; comparing the remaining length,
    // not pos + lower.size(), keeps the sum from overflowing.
    if (pos > bytes.size() || bytes.size() - pos < lower.size())
        return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        // Only the text's side is lowered, so a capital in lower would never match.
        if (AsciiLower(bytes[pos + i]) != lower[i])
            return false;
    }
    return true;
}

// ---- The prescan, step by step as HTML gives it. ----

struct Attribute {
    // GetAttribute refills both strings on each call. An attribute without "=" leaves value empty,
    // just as one with an empty value does.
    std::string name;
    std::string value;
};

// How GetAttribute ended. Only Attribute means that the name and value hold something new; the
// callers loop while they get it and then tell the other two apart.
enum class Got {
    Attribute,
    None,  // the tag ends here (position at its ">")
    End,   // the bytes end inside the tag: the prescan has nothing more to find
};

// "Get an attribute": the name and the value lower-cased, the value's quotes removed.
Got GetAttribute(std::string_view b, std::size_t& pos, Attribute& rAttr)
{
    // A "/" between attributes counts as white space, so the one in "<meta charset=utf-8 />" is
    // skipped and the ">" after it ends the tag.
    while (pos < b.size() && (IsSpace(b[pos]) || b[pos] == '/'))
        ++pos;
    if (pos >= b.size())
        return Got::End;
    // The position stays on the ">", so that the prescan's own step to the next byte leaves the
    // tag.
    if (b[pos] == '>')
        return Got::None;
    // The callers reuse one Attribute for a whole tag, so what the previous call left must go
    // before the name and value are built up byte by byte.
    rAttr.name.clear();
    rAttr.value.clear();
    // The name, up to "=", white space, "/" or ">"; an "=" that begins it is part of it.
    for (;; ++pos) {
        if (pos >= b.size())
            return Got::End;
        const char c = b[pos];
        // For "=a=b" the first "=" finds the name empty and joins it, and the second ends it: the
        // name is "=a" and the value "b".
        if (c == '=' && !rAttr.name.empty()) {
            ++pos;
            break;
        }
        if (IsSpace(c)) {
            // White space may stand before the "=", as in "charset = koi8-r", so the name's end
            // does not yet tell whether a value follows.
            while (pos < b.size() && IsSpace(b[pos]))
                ++pos;
            if (pos >= b.size())
                return Got::End;
            // Another attribute or the tag's end follows. The position is already on its first
            // byte, where the next call starts.
            if (b[pos] != '=')
                return Got::Attribute;
            ++pos;
            break;
        }
        // The position stays on the "/" or ">" for the next call, which skips the one and ends the
        // tag at the other.
        if (c == '/' || c == '>')
            return Got::Attribute;
        rAttr.name += AsciiLower(c);
    }
    // The value.
    while (pos < b.size() && IsSpace(b[pos]))
        ++pos;
    if (pos >= b.size())
        return Got::End;
    if (b[pos] == '"' || b[pos] == '\'') {
        const char quote = b[pos];
        // White space, "/" and ">" are plain text inside quotes. A quote that is never closed runs
        // to the end of the bytes and gives End, which stops the prescan.
        for (++pos; pos < b.size(); ++pos) {
            if (b[pos] == quote) {
                ++pos;
                return Got::Attribute;
            }
            rAttr.value += AsciiLower(b[pos]);
        }
        return Got::End;
    }
    // "<meta charset=>" has an empty value; the ">" is left for the next call to find.
    if (b[pos] == '>')
        return Got::Attribute;
    // A "/" does not end an unquoted value: "charset=utf-8/>" gives the value "utf-8/", which is
    // no known label.
    for (; pos < b.size(); ++pos) {
        if (IsSpace(b[pos]) || b[pos] == '>')
            return Got::Attribute;
        rAttr.value += AsciiLower(b[pos]);
    }
    // The bytes ended before the value did, so it may be cut short and is not handed out.
    return Got::End;
}

// "Extracting a character encoding from a meta element": the label after "charset=" in a
// content attribute's value (already lower case), or nothing.
std::optional<std::string> LabelInContent(std::string_view s)
{
    std::size_t pos = 0;
    // Each round searches behind the last "charset" it found, so the position only grows and the
    // loop ends. "text/html; charset=koi8-r" gives "koi8-r" in the first round.
    for (;;) {
        const std::size_t at = s.find("charset", pos);
        if (at == npos)
            return std::nullopt;
        pos = at + 7;
        while (pos < s.size() && IsSpace(s[pos]))
            ++pos;
        // This "charset" was an ordinary word. The search goes on, so that "charset charset=utf-8"
        // still gives "utf-8".
        if (pos >= s.size() || s[pos] != '=')
            continue;
        ++pos;
        while (pos < s.size() && IsSpace(s[pos]))
            ++pos;
        if (pos >= s.size())
            return std::nullopt;
        if (s[pos] == '"' || s[pos] == '\'') {
            // The closing quote must be the same character as the opening one. Without it the
            // whole value declares nothing, and no later "charset" is tried.
            const std::size_t close = s.find(s[pos], pos + 1);
            if (close == npos)
                return std::nullopt;
            return std::string(s.substr(pos + 1, close - pos - 1));
        }
        // White space or ";" ends an unquoted label: "charset=utf-8; x" gives "utf-8". With
        // nothing before the ";" the result is an empty label, not a missing one.
        std::size_t end = pos;
        while (end < s.size() && !IsSpace(s[end]) && s[end] != ';')
            ++end;
        return std::string(s.substr(pos, end - pos));
    }
}

// What a meta element's attributes declare. charset holds a label; whether the standard knows
// it is asked at the end, so that an unknown one can be told about.
struct MetaCharset {
    std::optional<std::string> label;
    // Set by http-equiv="content-type". It is weighed only after the tag's last attribute, since
    // http-equiv may stand before or after content.
    bool bGotPragma = false;
    std::optional<bool> needPragma;
};

// ---- Decoding into Windows-1251. ----

[[nodiscard]] bool IsCombiningMark(char32_t cp)
{
    // The bounds are Unicode's block of Combining Diacritical Marks. A mark outside it is treated
    // as a character of its own.
    return cp >= 0x0300 && cp <= 0x036F;
}

// Tells whether a code point has to be held back until the next one is known, because some row of
// the table joins it with a mark.
[[nodiscard]] bool IsCompositionBase(char32_t cp)
{
    return std::any_of(std::begin(codepage::kCompositions), std::end(codepage::kCompositions),
                       [cp](const codepage::Composition& c) { return c.base == cp; });
}

// Code points into Windows-1251 bytes, appended to rOut: a character without a form as its
// numeric character reference, a letter and a combining mark as one letter where the code
// page has it (as the contents page's titles are written, codepage::FromUtf8).
class Windows1251Out {
public:
    // Keeps a reference, so the string must outlive the writer. Output is only appended, and after
    // the last character Finish must be called.
    explicit Windows1251Out(std::string& rOut) : m_rOut(rOut) {}

    // Looks one character ahead by holding back a possible base letter. If the table joins U+0438
    // and U+0306 into U+0439, the first call writes nothing and the second writes the one byte
    // 0xE9; any other second character first lets U+0438 out as it is.
    void Put(char32_t cp)
    {
        if (m_bPending) {
            m_bPending = false;
            if (IsCombiningMark(cp)) {
                // Zero means that the table lacks the pair; the letter is then written and the
                // mark handled below as a character by itself. A composed letter is written at
                // once, so a second mark does not join it.
                if (const char32_t composed = codepage::Compose(m_pending, cp)) {
                    Emit(composed);
                    return;
                }
            }
            Emit(m_pending);
        }
        // Checked after the held letter has been dealt with, because the character that releases
        // one base may be a base too.
        if (IsCompositionBase(cp)) {
            m_pending = cp;
            m_bPending = true;
            return;
        }
        Emit(cp);
    }
    // An ASCII byte is the same in Windows-1251 and needs no look-up. A held letter has to go out
    // first, or the two would change places.
    void PutAscii(char c)
    {
        if (m_bPending) {
            m_bPending = false;
            Emit(m_pending);
        }
        m_rOut += c;
    }
    // A text may end in a base letter, which is still held then and would be lost without this
    // call. A second call writes nothing.
    void Finish()
    {
        if (m_bPending) {
            m_bPending = false;
            Emit(m_pending);
        }
    }

private:
    // Writes one code point without looking at the held letter. U+4E2D has no Windows-1251 byte
    // and becomes "&#20013;", its number in decimal.
    void Emit(char32_t cp)
    {
        if (const std::optional<unsigned char> byte = codepage::FromUnicode(cp)) {
            m_rOut += static_cast<char>(*byte);
            return;
        }
        m_rOut += "&#";
        m_rOut += std::to_string(static_cast<unsigned long>(cp));
        m_rOut += ';';
    }

    std::string& m_rOut;
    // Has a meaning only while m_bPending is true; it is not cleared when the letter is written.
    char32_t m_pending = 0;
    bool m_bPending = false;
};

// Each decoder gives the offset of the first byte that is not valid, or npos.

std::size_t DecodeUtf8(std::string_view in, Windows1251Out& out)
{
    std::size_t pos = 0;
    while (pos < in.size()) {
        // ASCII skips the general decoder, which saves work on markup, where most bytes are of
        // this kind.
        if (static_cast<unsigned char>(in[pos]) < 0x80) {
            out.PutAscii(in[pos++]);
            continue;
        }
        // The call below moves pos, so the start of the sequence is kept to report it as the bad
        // byte.
        const std::size_t at = pos;
        const std::optional<char32_t> cp = codepage::DecodeUtf8(in, pos);
        if (!cp)
            return at;
        out.Put(*cp);
    }
    return npos;
}

// Reads the text in units of two bytes, joins surrogate pairs, and reports a bad place as an
// offset in bytes, not in units.
std::size_t DecodeUtf16(std::string_view in, bool bBigEndian, Windows1251Out& out)
{
    // Builds the unit byte by byte, so the machine's own byte order does not matter: 0x10 0x04 is
    // U+0410 in little-endian order. The caller makes sure that i + 1 is inside the text.
    const auto unit = [&in, bBigEndian](std::size_t i) {
        const auto first = static_cast<unsigned char>(in[i]);
        const auto second = static_cast<unsigned char>(in[i + 1]);
        return static_cast<char32_t>(bBigEndian ? (first << 8) | second : (second << 8) | first);
    };
    std::size_t i = 0;
    for (; i + 1 < in.size(); i += 2) {
        const char32_t u = unit(i);
        // A low surrogate is valid only as the second half of a pair, and the branch below takes
        // those together with their first half.
        if (u >= 0xDC00 && u <= 0xDFFF)
            return i;
        if (u >= 0xD800 && u <= 0xDBFF) {
            // The second half takes bytes i + 2 and i + 3; a text that ends before them has cut
            // the pair in two.
            if (i + 3 >= in.size())
                return i;
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return i;
            // Each half carries ten bits. For 0xD83D 0xDE00 this is 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            out.Put(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
            // Together with the loop's own step this passes the four bytes of the pair.
            i += 2;
            continue;
        }
        out.Put(u);
    }
    // A single byte left over at the end is half a unit and counts as invalid. For an even length,
    // and for an empty text, i has reached the size and the answer is npos.
    return i < in.size() ? i : npos;
}

// Returns nothing, unlike the other decoders, because each of the 256 bytes has a code point: 0x80
// gives U+F780 and 0xFF gives U+F7FF.
void DecodeUserDefined(std::string_view in, Windows1251Out& out)
{
    for (const char c : in) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out.PutAscii(c);
        else
            out.Put(0xF780 + byte - 0x80);
    }
}

// Through iconv into UTF-32LE, a block at a time.
std::size_t DecodeIconv(const char* pszSet, std::string_view in, Windows1251Out& out)
{
    // iconv_open takes the target first. Naming the byte order in "UTF-32LE" keeps iconv from
    // writing a byte order mark and fixes how the four bytes are put together below.
    const iconv_t cd = ::iconv_open("UTF-32LE", pszSet);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0;  // CanRead said it could be opened: only exhausted resources get here
    // Closes the descriptor on each way out of the loop, and also when appending to the output
    // throws.
    struct Closer {
        iconv_t cd;
        ~Closer() { ::iconv_close(cd); }
    } closer{cd};

    // The size is a multiple of four, so a full block holds whole code points.
    char block[16 * 1024];
    char* pIn = const_cast<char*>(in.data());  // iconv's signature; the input is not written
    // iconv counts this down as it takes input, so in.size() - nIn is the offset where it stopped.
    std::size_t nIn = in.size();
    bool bInputDone = false;
    for (;;) {
        char* pOut = block;
        std::size_t nOut = sizeof block;
        // Once the input is all taken, one more call writes what a stateful set (ISO-2022-JP)
        // still holds.
        const std::size_t r = bInputDone ? ::iconv(cd, nullptr, nullptr, &pOut, &nOut)
                                         : ::iconv(cd, &pIn, &nIn, &pOut, &nOut);
        // Kept at once, because appending the output below may allocate memory and change errno.
        const int nError = errno;
        // The block is emptied before the result is looked at: iconv also leaves good output there
        // when it stops with an error, and with E2BIG that output is a full block that must not be
        // lost.
        for (const char* p = block; p + 4 <= pOut; p += 4) {
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            out.Put(static_cast<char32_t>(u[0]) | (static_cast<char32_t>(u[1]) << 8)
                    | (static_cast<char32_t>(u[2]) << 16) | (static_cast<char32_t>(u[3]) << 24));
        }
        if (r == static_cast<std::size_t>(-1)) {
            // The block was full, which is no fault of the text. pIn and nIn have moved on, so the
            // next round continues where this one stopped.
            if (nError == E2BIG)
                continue;
            // EILSEQ: a sequence the set does not have; EINVAL: one cut off by the end.
            return in.size() - nIn;
        }
        // The flushing call has succeeded as well, so the whole text was valid.
        if (bInputDone)
            return npos;
        bInputDone = true;
    }
}

// The set of an article from its first bytes: chosen, marked or declared.
struct Detected {
    ArticleCharset charset;      // strSet: the set to read it in; a problem already found
    // Stays 0 unless the file begins with the mark of the very set it is read in.
    std::size_t nMarkBytes = 0;  // the byte order mark to leave out
};

// An explicit choice goes before a byte order mark, and a mark before a declaration; with none of
// them the result keeps its initial values. An article in another set passes through here twice,
// from Begin with its first bytes and from Convert with all of them, and both must come to the
// same answer.
Detected Detect(std::string_view prefix, std::string_view chosenLabel)
{
    Detected d;
    ArticleCharset& c = d.charset;
    // A mark is dropped only if it belongs to the set in use. With koi8-r chosen, a leading EF BB
    // BF is read as three ordinary characters.
    const auto markOf = [prefix](std::string_view set) -> std::size_t {
        if (set == "UTF-8" && prefix.starts_with("\xEF\xBB\xBF"))
            return 3;
        if (set == "UTF-16LE" && prefix.starts_with("\xFF\xFE"))
            return 2;
        if (set == "UTF-16BE" && prefix.starts_with("\xFE\xFF"))
            return 2;
        return 0;
    };
    std::string_view set;
    if (!chosenLabel.empty()) {
        c.source = Source::Choice;
        c.strLabel = std::string(chosenLabel);
        const std::optional<std::string_view> chosen = EncodingForLabel(chosenLabel);
        if (!chosen) {
            // The label as given stays in strLabel for the message, and no other source is tried
            // in place of a wrong choice.
            c.problem = Problem::UnknownSet;
            return d;
        }
        set = *chosen;
    } else if (prefix.starts_with("\xEF\xBB\xBF")) {
        c.source = Source::ByteOrderMark;
        set = "UTF-8";
    } else if (prefix.starts_with("\xFF\xFE")) {
        c.source = Source::ByteOrderMark;
        set = "UTF-16LE";
    } else if (prefix.starts_with("\xFE\xFF")) {
        c.source = Source::ByteOrderMark;
        set = "UTF-16BE";
    } else {
        // The cut gives Convert, which passes the whole article, the same bytes to search as
        // Begin, which passes no more than this. Without it a later <meta> could change the set
        // between the two calls.
        Declaration declared = PrescanDeclaration(prefix.substr(0, std::min(prefix.size(), kPrescanBytes)));
        if (!declared.encoding && !declared.unknownLabel)
            return d;
        c.source = Source::Declaration;
        // Only labels that the table lacks were found. The first of them is reported, not silently
        // passed over.
        if (!declared.encoding) {
            c.strLabel = std::move(*declared.unknownLabel);
            c.problem = Problem::UnknownSet;
            return d;
        }
        c.strLabel = std::move(declared.strLabel);
        set = *declared.encoding;
    }
    // A label can be known and its set still unreadable: "replacement" has no decoder, and iconv
    // may lack a table on this system. Both are reported as an unknown set.
    if (!CanRead(set)) {
        c.problem = Problem::UnknownSet;
        return d;
    }
    d.nMarkBytes = markOf(set);
    // CanRead has found the row, so the pointer is not null here.
    c.strSet = SetOf(set)->encoding;
    return d;
}

// The set of the article and, where it is another than Windows-1251, its text in
// Windows-1251 into rOut; rOut is left empty otherwise.
ArticleCharset Convert(std::string_view bytes, std::string_view chosenLabel, std::string& rOut)
{
    Detected d = Detect(bytes, chosenLabel);
    ArticleCharset& c = d.charset;
    // The caller sees from bConverted, not from an empty rOut, that the original bytes are the
    // ones to use.
    if (c.problem != Problem::None || c.strSet == kWindows1251)
        return c;

    const SetInfo& set = *SetOf(c.strSet);
    // The decoders count from behind the mark; nMarkBytes is added again where a bad byte is
    // reported.
    const std::string_view text = bytes.substr(d.nMarkBytes);
    // No more than the article's size for the usual text (UTF-8's Cyrillic halves); room
    // that is never written costs address space, not memory. What has no form grows it.
    rOut.reserve(text.size() + 16);
    Windows1251Out writer(rOut);
    std::size_t bad = npos;
    switch (set.decoder) {
    case Decoder::Utf8:
        bad = DecodeUtf8(text, writer);
        break;
    case Decoder::Utf16LE:
    case Decoder::Utf16BE:
        bad = DecodeUtf16(text, set.decoder == Decoder::Utf16BE, writer);
        break;
    case Decoder::UserDefined:
        DecodeUserDefined(text, writer);
        break;
    case Decoder::Iconv:
        bad = DecodeIconv(set.pszIconv, text, writer);
        break;
    // Named so that the switch covers each Decoder. None cannot come this far, because CanRead
    // refuses it.
    case Decoder::None:
    case Decoder::PassThrough:
        break;
    }
    if (bad != npos) {
        // Conversion is all or nothing: what was written before the bad byte is thrown away, so
        // the caller falls back to the article as it was read.
        rOut.clear();
        c.problem = Problem::InvalidBytes;
        // Must come before strSet is overwritten below; ProblemMessage names this set.
        c.strDeclared = c.strSet;
        // An offset in the file, not in the text: with UTF-8's three-byte mark, a bad byte at 10
        // in the text is byte 13.
        c.nBadByte = d.nMarkBytes + bad;
        c.strSet = kWindows1251;
        return c;
    }
    // Writes a base letter still held at the end of the text.
    writer.Finish();
    c.bConverted = true;
    return c;
}

}  // namespace

// Drops white space at both ends and ignores ASCII case: " CP1251 " gives "windows-1251". The
// result is a view of the constant table, so it does not depend on the argument's lifetime.
std::optional<std::string_view> EncodingForLabel(std::string_view label)
{
    while (!label.empty() && IsSpace(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && IsSpace(label.back()))
        label.remove_suffix(1);
    for (const Label& row : kLabels) {
        // HasAt compares only the beginning, so without the test of the sizes "utf-8x" would match
        // "utf-8".
        if (row.label.size() == label.size() && HasAt(label, 0, row.label))
            return row.encoding;
    }
    return std::nullopt;
}

// For a set decoded by iconv the answer depends on the system's tables, so it is found by opening
// the converter and closing it again.
bool CanRead(std::string_view encoding)
{
    const SetInfo* pSet = SetOf(encoding);
    if (!pSet || pSet->decoder == Decoder::None)
        return false;
    if (pSet->decoder != Decoder::Iconv)
        return true;
    // The same pair of names that DecodeIconv opens, so the answer holds for the conversion
    // itself.
    const iconv_t cd = ::iconv_open("UTF-32LE", pSet->pszIconv);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    ::iconv_close(cd);
    return true;
}

// The way back, one byte at a time, so that a character the set lacks can be replaced alone. 0xC0
// (U+0410) becomes 0xE1 in KOI8-R and "&#1040;" in windows-1252.
std::string FromWindows1251(std::string_view w1251, std::string_view encoding)
{
    if (encoding == kWindows1251)
        return std::string(w1251);
    if (encoding == "UTF-8")
        return codepage::ToUtf8(w1251);
    const SetInfo* pSet = SetOf(encoding);
    // iconv_open's failure value also stands for a set without an iconv table. In both cases the
    // loop below writes each character above ASCII as a numeric reference.
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    if (pSet && pSet->decoder == Decoder::Iconv)
        cd = ::iconv_open(pSet->pszIconv, "UTF-32LE");
    std::string out;
    out.reserve(w1251.size());
    for (const char c : w1251) {
        const auto byte = static_cast<unsigned char>(c);
        // Copied past iconv. In a stateful set such as ISO-2022-JP this holds because the state
        // was brought back to its start after the character before.
        if (byte < 0x80) {
            out += c;
            continue;
        }
        const char32_t cp = codepage::ToUnicode(byte);
        bool bWritten = false;
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            // The four bytes are laid out by hand in the order that "UTF-32LE" names, whatever the
            // machine's own order is.
            const char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                                static_cast<char>((cp >> 16) & 0xFF), static_cast<char>(cp >> 24)};
            // Has to hold one character with its shifts: in ISO-2022-JP that is an escape of three
            // bytes, two bytes of text and three to return to ASCII, eight in all.
            char buffer[16];
            char* pIn = const_cast<char*>(in);  // iconv's signature; the input is not written
            char* pOut = buffer;
            std::size_t nIn = sizeof in;
            std::size_t nOut = sizeof buffer;
            // A character is written whole or not at all; the state is reset for the next.
            if (::iconv(cd, &pIn, &nIn, &pOut, &nOut) != static_cast<std::size_t>(-1) && nIn == 0 &&
                ::iconv(cd, nullptr, nullptr, &pOut, &nOut) != static_cast<std::size_t>(-1)) {
                out.append(buffer, static_cast<std::size_t>(pOut - buffer));
                bWritten = true;
            } else {
                (void)::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        if (!bWritten)
            out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
        ::iconv_close(cd);
    return out;
}

// Each branch leaves pos on the last byte it used up, and the loop's own step moves past it. A
// construct cut off by the end stops the search, and the result then holds at most an unknown
// label.
Declaration PrescanDeclaration(std::string_view b)
{
    Declaration result;
    std::size_t pos = 0;
    for (; pos < b.size(); ++pos) {
        if (b[pos] != '<')
            continue;
        if (b.substr(pos).starts_with("<!--")) {
            // To the ">" of the first "-->" after the "<" ("<!-->" is a whole comment).
            const std::size_t end = b.find("-->", pos + 2);
            if (end == npos)
                break;
            // On the ">" of the "-->". For "<!-->" at 0 the search from 2 finds its match at 2,
            // and pos becomes 4.
            pos = end + 2;
            continue;
        }
        // White space or "/" must follow the name, so "<metadata" is handled below as any other
        // tag.
        if (HasAt(b, pos, "<meta") && pos + 5 < b.size() && (IsSpace(b[pos + 5]) || b[pos + 5] == '/')) {
            pos += 5;
            std::vector<std::string> names;
            MetaCharset meta;
            Attribute attr;
            Got got;
            while ((got = GetAttribute(b, pos, attr)) == Got::Attribute) {
                // Of attributes with the same name the first one counts; a repeated one is read
                // past.
                if (std::find(names.begin(), names.end(), attr.name) != names.end())
                    continue;
                names.push_back(attr.name);
                if (attr.name == "http-equiv") {
                    meta.bGotPragma = meta.bGotPragma || attr.value == "content-type";
                } else if (attr.name == "content") {
                    // Only where no charset attribute came first; it then needs the pragma.
                    if (!meta.label) {
                        if (std::optional<std::string> label = LabelInContent(attr.value)) {
                            meta.label = std::move(label);
                            meta.needPragma = true;
                        }
                    }
                } else if (attr.name == "charset") {
                    // Takes the place of a label from content that stood before it, while content
                    // that comes after is ignored because a label is there. So charset wins in
                    // either order.
                    meta.label = attr.value;
                    meta.needPragma = false;
                }
            }
            // A <meta> without its end declares nothing, even if a label was already read from it.
            if (got == Got::End)
                break;
            // Skips an element that names no set, and one like <meta name="description"
            // content="charset=x">, whose content does not count without
            // http-equiv="content-type".
            if (!meta.needPragma || (*meta.needPragma && !meta.bGotPragma))
                continue;
            const std::optional<std::string_view> encoding = EncodingForLabel(*meta.label);
            if (!encoding) {
                // The prescan goes on as though the element were not there; this label is
                // what the article meant to declare, should nothing else be found.
                if (!result.unknownLabel)
                    result.unknownLabel = *meta.label;
                continue;
            }
            // A usable declaration makes an earlier unknown label irrelevant, so it is not
            // reported.
            result.unknownLabel.reset();
            result.strLabel = *meta.label;
            // The tag was just read as ASCII bytes, which UTF-16 text would not allow, so the set
            // is taken as UTF-8. x-user-defined is likewise replaced, but only when declared: a
            // chosen label keeps its own decoder. strLabel still has the label as declared.
            if (*encoding == "UTF-16LE" || *encoding == "UTF-16BE")
                result.encoding = "UTF-8";
            else if (*encoding == "x-user-defined")
                result.encoding = "windows-1252";
            else
                result.encoding = encoding;
            return result;
        }
        if ((pos + 1 < b.size() && IsAsciiLetter(b[pos + 1]))
            || (pos + 2 < b.size() && b[pos + 1] == '/' && IsAsciiLetter(b[pos + 2]))) {
            // Any other tag: its attributes are read past, so that a ">" or a "<meta" in a
            // quoted value does not count.
            std::size_t end = pos + 1;
            // Passes the tag's name, which GetAttribute would otherwise take for an attribute.
            while (end < b.size() && !IsSpace(b[end]) && b[end] != '>')
                ++end;
            pos = end;
            Attribute attr;
            Got got;
            // The body is empty because only the movement of pos is wanted.
            while ((got = GetAttribute(b, pos, attr)) == Got::Attribute) {
            }
            if (got == Got::End)
                break;
            continue;
        }
        // A doctype, a processing instruction or a broken end tag goes to the next ">", with no
        // regard to quotes. Comments were taken above and do not reach this test.
        if (b.substr(pos).starts_with("<!") || b.substr(pos).starts_with("</") || b.substr(pos).starts_with("<?")) {
            const std::size_t end = b.find('>', pos + 1);
            if (end == npos)
                break;
            pos = end;
            continue;
        }
    }
    return result;
}

// rBytes is the input during the conversion, so the result is built in a second string and moved
// over only when it is complete. On a problem rBytes keeps its old content.
ArticleCharset ToWindows1251(std::string& rBytes, std::string_view chosenLabel)
{
    std::string converted;
    const ArticleCharset c = Convert(rBytes, chosenLabel, converted);
    if (c.bConverted)
        rBytes = std::move(converted);
    return c;
}

ArticleReader::ArticleReader(Reader read, std::string chosenLabel, unsigned long long nSizeHint)
    : m_read(std::move(read)), m_strChosen(std::move(chosenLabel)), m_nSizeHint(nSizeHint)
{
}

// Runs once, on the first Read, and settles the set before a byte is handed out. Windows-1251 is
// passed on as it arrives; another set needs the whole article in memory, because a bad byte near
// its end still turns the result back into the original bytes.
void ArticleReader::Begin()
{
    m_bBegun = true;
    std::size_t nCapacity = kPrescanBytes;
    m_pRaw.reset(new char[nCapacity]);
    std::size_t nRaw = 0;
    bool bEnd = false;
    // The reader may give less than it is asked for, and 0 means the end. The loop fills the
    // prescan's whole length, so a declaration is not missed because of a short read.
    while (!bEnd && nRaw < kPrescanBytes) {
        const std::size_t n = m_read(m_pRaw.get() + nRaw, kPrescanBytes - nRaw);
        bEnd = n == 0;
        nRaw += n;
    }
    const Detected d = Detect(std::string_view(m_pRaw.get(), nRaw), m_strChosen);
    if (d.charset.problem != Problem::None || d.charset.strSet == kWindows1251) {
        // Given as read: these bytes first, then the rest straight from the reader.
        m_charset = d.charset;
        // A view into m_pRaw, which must therefore stay until Read has handed out the last of it.
        m_rest = std::string_view(m_pRaw.get(), nRaw);
        // Remembers an end already met, so that Read does not call the reader again after it.
        m_bEnd = bEnd;
        return;
    }

    // In another set: the whole article, then converted.
    if (!bEnd) {
        // The hint is only a hint: the limit keeps a wild value from asking for more than 4 GiB at
        // once, and a larger article still fits because the buffer grows.
        const std::size_t nHint = static_cast<std::size_t>(std::min<unsigned long long>(m_nSizeHint, 1ULL << 32));
        // The extra byte leaves room for the read that returns 0, so an article of exactly the
        // hinted size is not copied into a larger buffer just to find its end.
        std::size_t nWanted = std::max(nHint + 1, 64 * kPrescanBytes);
        for (;;) {
            // The first round grows to nWanted, which is then set to 0, so later rounds grow only
            // when the buffer is full, to double its size each time.
            if (nRaw == nCapacity || nWanted > nCapacity) {
                const std::size_t nGrown = std::max(nWanted, 2 * nCapacity);
                std::unique_ptr<char[]> grown(new char[nGrown]);
                std::memcpy(grown.get(), m_pRaw.get(), nRaw);
                m_pRaw = std::move(grown);
                nCapacity = nGrown;
                nWanted = 0;
            }
            // There is room for at least one byte here, so 0 can only mean the end of the article.
            const std::size_t n = m_read(m_pRaw.get() + nRaw, nCapacity - nRaw);
            if (n == 0)
                break;
            nRaw += n;
        }
    }
    m_bEnd = true;
    m_charset = Convert(std::string_view(m_pRaw.get(), nRaw), m_strChosen, m_converted);
    if (m_charset.bConverted) {
        // The original bytes are no longer needed, and freeing them now avoids keeping two copies
        // while the text is read.
        m_pRaw.reset();
        m_rest = m_converted;
    } else {
        // Bytes not valid in the set: the article as it was read.
        m_rest = std::string_view(m_pRaw.get(), nRaw);
    }
}

// May give fewer than n bytes before the end, as the last of the stored bytes are not topped up
// from the reader. With 1000 bytes stored and n = 600, the calls give 600, then 400, and only then
// go to the reader.
std::size_t ArticleReader::Read(char* p, std::size_t n)
{
    if (!m_bBegun)
        Begin();
    if (!m_rest.empty()) {
        const std::size_t nTaken = std::min(n, m_rest.size());
        std::memcpy(p, m_rest.data(), nTaken);
        m_rest.remove_prefix(nTaken);
        // The storage is freed as soon as it is used up. Swapping with an empty string gives the
        // memory back, which clear() need not do.
        if (m_rest.empty()) {
            m_pRaw.reset();
            std::string().swap(m_converted);
        }
        return nTaken;
    }
    // With nothing stored the reader writes straight into the caller's buffer, without a copy in
    // between.
    return m_bEnd ? 0 : m_read(p, n);
}

// Gives an empty message when there is no problem.
AfxMessage ProblemMessage(const CString& strArticle, const ArticleCharset& charset)
{
    switch (charset.problem) {
    case Problem::UnknownSet:
        return AfxMessage(AfxMsg::CharsetUnknown, {strArticle, CString(charset.strLabel)});
    case Problem::InvalidBytes:
        // Names strDeclared because Convert has set strSet back to Windows-1251 by now. The byte's
        // offset counts from 0 at the start of the file.
        return AfxMessage(AfxMsg::CharsetInvalid,
                          {strArticle, CString(charset.strDeclared), CString(std::to_string(charset.nBadByte))});
    case Problem::None:
        break;
    }
    return {};
}

AfxMessage ConversionNotice(const CString& strArticle, const ArticleCharset& charset)
{
    // Text that was passed on as read, be it Windows-1251 or the fallback after a problem, gets no
    // notice.
    if (!charset.bConverted)
        return {};
    switch (charset.source) {
    case Source::ByteOrderMark:
        return AfxMessage(AfxMsg::CharsetFromMark, {strArticle, CString(charset.strSet)});
    case Source::Declaration:
        // Gives the set and also the label that led to it, since the two can differ: a declared
        // "utf-16" is read as UTF-8.
        return AfxMessage(AfxMsg::CharsetFromDeclaration,
                          {strArticle, CString(charset.strSet), CString(charset.strLabel)});
    case Source::Choice:
        return AfxMessage(AfxMsg::CharsetFromChoice, {strArticle, CString(charset.strSet)});
    case Source::Default:
        break;
    }
    return {};
}

}  // namespace charset
