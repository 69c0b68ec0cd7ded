#include "engine/Expansion.h"

#include "engine/CommandBudget.h"
#include "engine/Fabrikor.h"
#include "engine/GlobalVars.h"
#include "platform/ProcessFolders.h"

#include <string_view>
#include <utility>

namespace fab {

namespace {

// The texts a plain name gives, in the order they stand in the result: each test inserts at
// the token's place, so a later match stands in front of an earlier one.
std::string PlainTokenText(const TWXFabrikor& main, const std::string& name, const TTokenTest& extraTest)
{
    std::string inserted;
    if (main.GlobalVars && !main.GlobalVars->IsMissing(name))
        inserted = main.GlobalVars->GetValue(name);
    const std::string lower = AsciiLower(name);
    if (lower == "state")
        inserted = main.CurrentState + inserted;
    if (lower == "currentdir")
        inserted = (BaseDir.empty() ? std::string() : BaseDir.substr(0, BaseDir.size() - 1)) + inserted;
    if (extraTest) {
        if (std::optional<std::string> extra = extraTest(name))
            inserted = *extra + inserted;
    }
    return inserted;
}

// "<object>.<property>": the text of an edit or label, the address of a web view.
std::string PropertyTokenText(const TWXFabrikor& main, const std::string& name, size_t dot)
{
    TXWyv* element = main.FindObject(name.substr(0, dot));
    if (!element)
        return {};
    const std::string property = AsciiLower(name.substr(dot + 1));
    if (property == "text")
        return element->TextValue();
    if (property == "url")
        return element->UrlValue();
    return {};
}

std::string TokenText(const TWXFabrikor& main, const std::string& name, const TTokenTest& extraTest)
{
    // A dot as the first character does not split: such a name is a plain one.
    const size_t dot = name.find('.', 1);
    if (dot == std::string::npos)
        return PlainTokenText(main, name, extraTest);
    return PropertyTokenText(main, name, dot);
}

// A text under expansion. Nothing before the place of the last token replaced changes any
// more, except that its last character may join an inserted text to form a marker; so the
// text is kept as a settled front and a rest that starts one character before that place.
// The rest keeps free room before it, so that replacing the token at its front takes the
// time of the token and of the inserted text, not that of the whole rest.
class TSplitText {
public:
    explicit TSplitText(const std::string& text) { SetRest(text, text.size() + 16); }

    size_t Size() const { return m_front.size() + Rest().size(); }
    // The bytes the text takes in memory, free room included.
    size_t Bytes() const { return m_front.capacity() + m_buffer.capacity(); }
    // The whole text, taken out of this one.
    std::string Take()
    {
        if (m_front.empty()) {
            m_buffer.erase(0, m_start);
            return std::move(m_buffer);
        }
        m_front.append(Rest());
        return std::move(m_front);
    }

    std::string_view Rest() const { return std::string_view(m_buffer).substr(m_start); }

    // Replaces length characters at place p of the rest with the text; the rest then starts
    // one character before the replacement.
    void Replace(size_t p, size_t length, const std::string& text)
    {
        m_front.append(Rest().substr(0, p));
        m_start += p + length;
        if (m_start < text.size() + 1)
            MakeRoom(text.size() + 1);
        m_start -= text.size();
        m_buffer.replace(m_start, text.size(), text);
        if (!m_front.empty()) {
            m_buffer[--m_start] = m_front.back();
            m_front.pop_back();
        }
    }

private:
    // At least the given room before the rest, and as much again as the rest holds, so
    // that a rest growing at its front is copied a bounded number of times per byte.
    void MakeRoom(size_t needed) { SetRest(Rest(), needed + Rest().size()); }

    void SetRest(std::string_view rest, size_t room)
    {
        std::string buffer;
        buffer.reserve(room + rest.size());
        buffer.append(room, '\0');
        buffer.append(rest);
        m_buffer = std::move(buffer);
        m_start = room;
    }

    std::string m_front;
    std::string m_buffer;
    size_t m_start = 0;
};

}

std::string ExpandTokens(const TWXFabrikor& main, const std::string& text,
                         const std::function<std::optional<std::string>(const std::string& name)>& extraTest)
{
    TCommandScope scope;
    TCommandBudget& budget = scope.Budget();
    THeldBytes held(budget);
    if (text.find("<_") == std::string::npos || !held.Resize(2 * text.size()) || !budget.Charge(text.size()))
        return text;
    TSplitText result(text);
    for (int replaced = 0; replaced < MaxExpandedTokens; ++replaced) {
        // Places in the rest, which a search from the front of the text would find first.
        const size_t p = result.Rest().find("<_");
        if (p == std::string::npos)
            break;
        const size_t q = result.Rest().find("_>");
        if (q == std::string::npos || q < p)
            break;
        // "<_>" makes the underscore part of both markers: the name is empty.
        const std::string name = q >= p + 2 ? std::string(result.Rest().substr(p + 2, q - p - 2)) : std::string();
        const size_t tokenLength = q + 2 - p;
        const std::string inserted = TokenText(main, name, extraTest);
        const size_t newSize = result.Size() - tokenLength + inserted.size();
        if (newSize > MaxExpandedSize && newSize > result.Size())
            break;
        // What a command's expansions scan, copy and keep together is bounded too.
        const size_t work = q + 2 + name.size() + inserted.size();
        if (budget.Spent() || !held.Resize(result.Bytes() + name.size() + inserted.size()) || !budget.Charge(work))
            break;
        result.Replace(p, tokenLength, inserted);
    }
    held.Resize(result.Bytes() + result.Size());
    return result.Take();
}

}
