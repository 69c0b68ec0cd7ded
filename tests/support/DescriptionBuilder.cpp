/*
 * Collects description lines in order and turns them into file bytes, either plain or scrambled.
 * Block, State and Line append to one list and return the builder for chaining; Plain and
 * Scrambled work from that list without changing it, so both can be taken from the same builder.
 */
#include "support/DescriptionBuilder.h"

namespace fab::test {

namespace {

constexpr int Modulus = 7;

}

TTextLines ScrambleLines(TTextLines lines)
{
    for (size_t index = 1; index < lines.size(); ++index) {
        std::string& line = lines[index];
        for (size_t p = 1; p <= line.size(); ++p) {
            const int code = static_cast<unsigned char>(line[p - 1]);
            // Bytes outside printable ASCII stay as they are, but they still count as a position
            // for the characters after them.
            if (code < 32 || code > 126)
                continue;
            const int shift = static_cast<int>(index % Modulus) + static_cast<int>(p % Modulus);
            line[p - 1] = static_cast<char>(32 + (code - 32 + shift) % 95);
        }
    }
    return lines;
}

std::string JoinLines(const TTextLines& lines, const std::string& lineEnd)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + lineEnd;
    return text;
}

DescriptionBuilder::DescriptionBuilder(std::string header, std::string second)
    : m_lines{std::move(header), std::move(second)}
{
}

DescriptionBuilder& DescriptionBuilder::Block(const std::string& kind, const TTextLines& body)
{
    m_lines.push_back("Object=" + kind);
    m_lines.insert(m_lines.end(), body.begin(), body.end());
    m_lines.push_back("end");
    return *this;
}

DescriptionBuilder& DescriptionBuilder::State(const std::string& name, const TTextLines& body)
{
    m_lines.push_back("Object=State");
    m_lines.push_back("Name=" + name);
    m_lines.insert(m_lines.end(), body.begin(), body.end());
    m_lines.push_back("endState");
    return *this;
}

DescriptionBuilder& DescriptionBuilder::Line(const std::string& line)
{
    m_lines.push_back(line);
    return *this;
}

std::string DescriptionBuilder::Plain(const std::string& lineEnd) const
{
    return JoinLines(m_lines, lineEnd);
}

std::string DescriptionBuilder::Scrambled(const std::string& lineEnd) const
{
    TTextLines lines = m_lines;
    lines.front() = "Wyvrax=V3.0E";
    return JoinLines(ScrambleLines(std::move(lines)), lineEnd);
}

}
