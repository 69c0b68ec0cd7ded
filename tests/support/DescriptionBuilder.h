#pragma once
// Builds project descriptions for tests: plain or scrambled, with any line ends.
#include <string>
#include <vector>

namespace fab::test {

using TTextLines = std::vector<std::string>;

// The test's own scrambler, the inverse of the reader's unscrambling, written from the
// format (modulus 7) so that a mistake in the reader cannot cancel out here. The header
// (line 0) stays as it is.
TTextLines ScrambleLines(TTextLines lines);

// The lines joined with the given line end after each.
std::string JoinLines(const TTextLines& lines, const std::string& lineEnd = "\r\n");

// A description: a header, the designer's line 1, then blocks and lines in order.
class DescriptionBuilder {
public:
    explicit DescriptionBuilder(std::string header = "Wyvrax=V3.0", std::string second = "Designer=Test");

    // "Object=<kind>", the given lines, "end".
    DescriptionBuilder& Block(const std::string& kind, const TTextLines& body);
    // "Object=State", "Name=<name>", the given lines, "endState".
    DescriptionBuilder& State(const std::string& name, const TTextLines& body);
    DescriptionBuilder& Line(const std::string& line);

    const TTextLines& Lines() const { return m_lines; }
    // The plain file bytes.
    std::string Plain(const std::string& lineEnd = "\r\n") const;
    // The file bytes with the scrambled header and every further line scrambled.
    std::string Scrambled(const std::string& lineEnd = "\r\n") const;

private:
    TTextLines m_lines;
};

}
