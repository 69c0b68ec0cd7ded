#pragma once
// The project description "Config.WYV": its lines, their keys and values, and the value
// conversions that every element uses.
#include <stdexcept>
#include <string>
#include <vector>

namespace fab {

using TLines = std::vector<std::string>;

// The header that marks a description whose further lines are stored scrambled.
inline constexpr const char* ScrambledHeader = "Wyvrax=V3.0E";
// The scrambling modulus shared with the program that writes scrambled descriptions.
inline constexpr int ScrambleModulus = 7;

// A description that cannot be read, a block without its end, a number that does not convert.
// The text names the file, the line number and the text at fault where they are known.
class EDescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value that is not a number: the text names the value.
class EConvertError : public EDescriptionError {
public:
    using EDescriptionError::EDescriptionError;
};

// Splits bytes into lines at CR LF, lone CR and lone LF; a NUL ends the text; a last line
// without a line end counts, a final line end adds no empty line. The lines stay bytes.
TLines SplitRawLines(const std::string& bytes);

// A line of the description's single-byte text as UTF-8: kept when it is valid UTF-8
// already, else read as Windows-1252.
std::string DecodeDescriptionLine(const std::string& bytes);

// SplitRawLines, then every line decoded.
TLines SplitDescriptionLines(const std::string& bytes);

// The lines of a whole description held in memory: split, unscrambled when the header asks
// for it (on the bytes, before any decoding), then decoded.
TLines ParseDescription(const std::string& bytes);

// Reads a whole description file into lines as ParseDescription does. Throws
// EDescriptionError naming the file when it cannot be opened or is empty.
TLines ReadDescriptionFile(const std::string& fileName);

// Unscrambles in place every line but the first.
void DescrambleLines(TLines& lines);

// The text before the first "=", or the empty text for a line without one.
std::string NameOf(const std::string& line);
// The text after the first "=", or the whole line when it has none.
std::string ValueOf(const std::string& line);

// True only for exactly "1".
bool StrToBool(const std::string& value);
// The integer conversion of the description; throws EConvertError naming the text.
int StrToInt(const std::string& value);

}
