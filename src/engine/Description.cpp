/*
 * Turns the bytes of a project description into UTF-8 lines and converts the names, integers and
 * flags written in them. Bytes are split into raw lines, descrambled if the first line is the
 * scrambled header, and only then decoded, because descrambling counts bytes and decoding can
 * change how many a line has. Decoding is decided line by line, so one description may mix UTF-8
 * and Windows-1252. No state is kept between calls; unreadable files and malformed numbers are
 * reported by exceptions.
 */
#include "engine/Description.h"

#include "platform/FileResolver.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace fab {

namespace {

// Windows-1252 code points of the bytes 0x80 to 0x9F; the five unassigned bytes keep their
// own value, as the system's conversion does.
constexpr std::array<char32_t, 32> Cp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are enough here: the callers pass single bytes or entries of Cp1252High, all below
// 0x10000. For example 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence at i (no overlong forms, no surrogates,
// nothing past U+10FFFF), or 0.
size_t Utf8SequenceLength(const std::string& s, size_t i)
{
    // The cast matters where char is signed: bytes from 0x80 up would otherwise compare as
    // negative.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80)
        return 1;
    size_t length = 0;
    // These bounds hold for the second byte only. They narrow after E0 and F0 to refuse overlong
    // forms, after ED to refuse surrogates, and after F4 to stop at U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        low = b0 == 0xE0 ? 0xA0 : 0x80;
        high = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // Must come before the reads below, so that a sequence cut off by the end of the line counts
    // as malformed.
    if (i + length > s.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    }
    return length;
}

bool IsValidUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const size_t length = Utf8SequenceLength(s, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string Cp1252ToUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Outside 0x80 to 0x9F a Windows-1252 byte equals its code point, so only this range needs
        // the table.
        if (b >= 0x80 && b <= 0x9F)
            AppendUtf8(out, Cp1252High[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

// Takes the whole value, not just the rest being parsed, so that the message quotes the text as it
// was written.
[[noreturn]] void ThrowNotInteger(const std::string& value)
{
    throw EConvertError("'" + value + "' is not a valid integer value");
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The length of the hexadecimal prefix at the start of the text: "$", "x", "X", "0x", "0X".
size_t HexPrefixLength(const std::string& text, size_t at)
{
    if (at < text.size() && (text[at] == '$' || text[at] == 'x' || text[at] == 'X'))
        return 1;
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
        return 2;
    return 0;
}

// Reads the digits from at, just past the prefix, as a 32-bit pattern, so "$FFFFFFFF" gives -1. A
// prefix without digits throws.
int ConvertHex(const std::string& value, size_t at)
{
    if (at == value.size())
        ThrowNotInteger(value);
    uint64_t bits = 0;
    for (size_t i = at; i < value.size(); ++i) {
        const int digit = HexDigit(value[i]);
        if (digit < 0)
            ThrowNotInteger(value);
        bits = bits * 16 + static_cast<uint64_t>(digit);
        // Checked after each digit, so bits never exceeds 32 bits before the next multiplication,
        // while leading zeros may be of any number.
        if (bits > std::numeric_limits<uint32_t>::max())
            ThrowNotInteger(value);
    }
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

int ConvertDecimal(const std::string& value, size_t at)
{
    bool negative = false;
    if (at < value.size() && (value[at] == '-' || value[at] == '+')) {
        negative = value[at] == '-';
        ++at;
    }
    if (at == value.size())
        ThrowNotInteger(value);
    // The negative range reaches one further: "-2147483648" converts, "2147483648" throws.
    const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
    int64_t magnitude = 0;
    for (size_t i = at; i < value.size(); ++i) {
        if (value[i] < '0' || value[i] > '9')
            ThrowNotInteger(value);
        magnitude = magnitude * 10 + (value[i] - '0');
        if (magnitude > limit)
            ThrowNotInteger(value);
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

}

TLines SplitRawLines(const std::string& bytes)
{
    TLines lines;
    // find gives npos when there is no NUL, and the minimum then falls back to the full size.
    const size_t end = std::min(bytes.find('\0'), bytes.size());
    size_t start = 0;
    size_t i = 0;
    while (i < end) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.push_back(bytes.substr(start, i - start));
        // CR LF is stepped over as one line end; "a\r\n\nb" therefore yields "a", an empty line
        // and "b".
        i += (c == '\r' && i + 1 < end && bytes[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < end)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

std::string DecodeDescriptionLine(const std::string& bytes)
{
    // A lone E9 at the end of a line announces a sequence that never comes, so the line is read as
    // Windows-1252 and the byte becomes C3 A9.
    return IsValidUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes);
}

TLines SplitDescriptionLines(const std::string& bytes)
{
    TLines lines = SplitRawLines(bytes);
    for (std::string& line : lines)
        line = DecodeDescriptionLine(line);
    return lines;
}

TLines ParseDescription(const std::string& bytes)
{
    TLines lines = SplitRawLines(bytes);
    if (!lines.empty() && lines.front() == ScrambledHeader)
        DescrambleLines(lines);
    for (std::string& line : lines)
        line = DecodeDescriptionLine(line);
    return lines;
}

TLines ReadDescriptionFile(const std::string& fileName)
{
    // Binary mode keeps the line ends and any NUL as stored, for SplitRawLines to judge.
    std::ifstream in(ResolveFile(fileName), std::ios::binary);
    if (!in)
        throw EDescriptionError("Cannot open the project description \"" + fileName + "\"");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        throw EDescriptionError("Cannot read the project description \"" + fileName + "\"");
    TLines lines = ParseDescription(bytes.str());
    // Also reached when the file begins with a NUL; a file holding just a line end passes, with
    // one empty line.
    if (lines.empty())
        throw EDescriptionError("The project description \"" + fileName + "\" is empty: it has no header line");
    return lines;
}

void DescrambleLines(TLines& lines)
{
    // Starts at 1 because the header is stored in plain text. The index takes part in the shift,
    // so lines must not be removed or inserted beforehand.
    for (size_t index = 1; index < lines.size(); ++index) {
        std::string& line = lines[index];
        const int lineShift = static_cast<int>(index % ScrambleModulus);
        for (size_t p = 1; p <= line.size(); ++p) {
            const int code = static_cast<unsigned char>(line[p - 1]);
            // Bytes outside printable ASCII stay as they are but still count in p, which keeps the
            // shifts of later characters in step.
            if (code < 32 || code > 126)
                continue;
            int plain = code - (lineShift + static_cast<int>(p % ScrambleModulus));
            // Wraps within the 95 printable characters. At index 1 and p 1 the shift is 2, so "!"
            // (33) drops to 31 and becomes 126, "~".
            if (plain < 32)
                plain += 95;
            line[p - 1] = static_cast<char>(plain);
        }
    }
}

std::string NameOf(const std::string& line)
{
    const size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

// Later equals signs belong to the value: "a=b=c" has the name "a" and the value "b=c".
std::string ValueOf(const std::string& line)
{
    const size_t eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(eq + 1);
}

bool StrToBool(const std::string& value)
{
    return value == "1";
}

// Only leading spaces are skipped; a trailing one throws. A sign is accepted for decimals alone,
// since the prefix is looked for first: "-$10" goes to ConvertDecimal, which rejects the "$".
int StrToInt(const std::string& value)
{
    size_t at = 0;
    while (at < value.size() && value[at] == ' ')
        ++at;
    const size_t prefix = HexPrefixLength(value, at);
    if (prefix > 0)
        return ConvertHex(value, at + prefix);
    return ConvertDecimal(value, at);
}

}
