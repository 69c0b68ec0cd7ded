#include "engine/Expansion.h"

#include "engine/Fabrikor.h"
#include "engine/GlobalVars.h"
#include "platform/ProcessFolders.h"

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

}

std::string AsciiLower(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string ExpandTokens(const TWXFabrikor& main, const std::string& text,
                         const std::function<std::optional<std::string>(const std::string& name)>& extraTest)
{
    std::string result = text;
    // Nothing before the last token's place changes, except that its last character may
    // join an inserted text to form a marker; so each search starts one character earlier,
    // which finds what a search from the front would.
    size_t from = 0;
    for (int replaced = 0; replaced < MaxExpandedTokens; ++replaced) {
        const size_t p = result.find("<_", from);
        if (p == std::string::npos)
            return result;
        const size_t q = result.find("_>", from);
        if (q == std::string::npos || q < p)
            return result;
        // "<_>" makes the underscore part of both markers: the name is empty.
        const std::string name = q >= p + 2 ? result.substr(p + 2, q - p - 2) : std::string();
        const size_t tokenLength = q + 2 - p;
        const std::string inserted = TokenText(main, name, extraTest);
        const size_t newSize = result.size() - tokenLength + inserted.size();
        if (newSize > MaxExpandedSize && newSize > result.size())
            return result;
        result.replace(p, tokenLength, inserted);
        from = p == 0 ? 0 : p - 1;
    }
    return result;
}

}
