/*
 * Keeps project variables as whole "name=value" lines, and bitmap names as a list without
 * duplicates. A lookup by name splits nothing in advance: it walks the stored lines from the
 * front, while access by index throws when the index is out of range.
 */
#include "engine/GlobalVars.h"

#include "engine/Fabrikor.h"

namespace fab {

void TXGlobalVars::ApplyKey(const std::string& line, int)
{
    m_lines.push_back(line);
}

std::string TXGlobalVars::GetName(size_t index) const
{
    return NameOf(m_lines.at(index));
}

std::string TXGlobalVars::GetValueAt(size_t index) const
{
    return ValueOf(m_lines.at(index));
}

// The result points into m_lines, so use it before another ApplyKey, which may move the lines.
// With "A=1" and "A=2" stored, "A" finds the first.
const std::string* TXGlobalVars::Find(const std::string& name) const
{
    for (const std::string& line : m_lines) {
        const size_t eq = line.find('=');
        // A line without "=" has the empty key.
        const size_t keyLength = eq == std::string::npos ? 0 : eq;
        if (line.compare(0, keyLength, name) == 0 && keyLength == name.size())
            return &line;
    }
    return nullptr;
}

std::string TXGlobalVars::GetValue(const std::string& name) const
{
    const std::string* line = Find(name);
    return line ? ValueOf(*line) : std::string();
}

bool TXGlobalVars::IsMissing(const std::string& name) const
{
    return Find(name) == nullptr;
}

void TWXBitmaps::Add(const std::string& fileName)
{
    bool known = false;
    for (const std::string& name : m_names)
        known = known || SameNameIgnoringCase(name, fileName);
    if (!known)
        m_names.push_back(fileName);
    if (Preload)
        Preload(fileName);
}

}
