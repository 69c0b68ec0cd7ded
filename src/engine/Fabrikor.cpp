#include "engine/Fabrikor.h"

#include "engine/Elements.h"
#include "engine/GlobalVars.h"
#include "platform/PlainText.h"

#include <glib.h>

#include <array>
#include <string_view>

namespace fab {

namespace {

bool IsAscii(const std::string& s)
{
    for (char c : s) {
        // Where char is signed, bytes from 0x80 up are negative and would pass as ASCII without
        // the cast.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool SameAsciiIgnoringCase(const std::string& a, const std::string& b)
{
    // Lowering ASCII letters never changes the length, so names of different sizes cannot match
    // here.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (g_ascii_tolower(a[i]) != g_ascii_tolower(b[i]))
            return false;
    }
    return true;
}

std::string LineNumber(size_t index)
{
    return std::to_string(index + 1);
}

// Whether a name has a NUL inside, which GLib's text functions would take as its end.
bool HasNul(const std::string& s)
{
    return s.find('\0') != std::string::npos;
}

}

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    if (IsAscii(a) && IsAscii(b))
        return SameAsciiIgnoringCase(a, b);
    // Folding may change the length: "Straße" and "STRASSE" both fold to "strasse" and match. One
    // name that cannot be folded sends the pair to the byte comparison.
    const bool foldable = !HasNul(a) && !HasNul(b) && g_utf8_validate(a.data(), static_cast<gssize>(a.size()), nullptr)
        && g_utf8_validate(b.data(), static_cast<gssize>(b.size()), nullptr);
    if (!foldable)
        return SameAsciiIgnoringCase(a, b);
    return CaseFolded(a) == CaseFolded(b);
}

std::string NameKey(const std::string& name)
{
    // The same three cases as the comparison: ASCII letters, Unicode case folding for valid
    // text, ASCII letters alone for text that cannot be folded.
    const bool foldable = !IsAscii(name) && !HasNul(name)
        && g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr);
    if (foldable)
        return CaseFolded(name);
    return AsciiLower(name);
}

TWXFabrikor::TWXFabrikor()
    : TWXFabrikor(nullptr)
{
}

TWXFabrikor::TWXFabrikor(std::unique_ptr<TElementFactory> factory)
    : m_factory(factory ? std::move(factory) : std::make_unique<TElementFactory>())
{
    // The name is set before Add, which files the element under the text it has at that moment. As
    // the fixed elements enter the table first, a later element of the same name cannot hide them
    // from a lookup.
    GlobalVars = &Own(std::make_unique<TXGlobalVars>(*this));
    MainWeb = &OwnMade(m_factory->MakeMainWeb(*this));
    MainWeb->ElementName = "Main Web";
    Elements.Add(MainWeb->ElementName, MainWeb);
    MainDialog = &OwnMade(m_factory->MakeMainDialog(*this));
    MainDialog->ElementName = "Main Dialog";
    Elements.Add(MainDialog->ElementName, MainDialog);
    Bitmaps = &Own(std::make_unique<TWXBitmaps>(*this));
}

TWXFabrikor::~TWXFabrikor()
{
    // A vector promises no order for destroying its items, so the elements are freed here
    // explicitly. If a derived class has already done it, the list is empty.
    FreeElements();
}

void TWXFabrikor::FreeElements()
{
    // The stacking order asks the elements for their controls.
    ZOrderer.Clear();
    // Later elements may sit on earlier ones (a button on a panel): free them first.
    while (!m_owned.empty())
        m_owned.pop_back();
}

void TWXFabrikor::LoadProject(const std::string& fileName)
{
    LoadLines(ReadDescriptionFile(fileName), fileName);
}

void TWXFabrikor::LoadLines(const TLines& lines, const std::string& fileName)
{
    // Line 1 is never read as a block: the designer keeps it for itself.
    for (size_t index = 2; index < lines.size(); ++index) {
        // The match is exact, case included. Other lines are passed over, and after a block the
        // loop's own step moves on from its closing line.
        if (NameOf(lines[index]) != "Object")
            continue;
        const size_t opening = index;
        // The index is shared with the reader, so in the handlers it stands where reading stopped.
        // Elements made before the error stay owned.
        try {
            ReadTopLevelBlock(lines, index);
        } catch (const EConvertError& e) {
            throw EConvertError(fileName + ", line " + LineNumber(index) + ": " + e.what() + " in \"" + lines.at(index)
                                + "\"");
        } catch (const EDescriptionError& e) {
            // An index past the end means the block was never closed. There is no line to quote
            // then, so the message names the opening line instead.
            if (index < lines.size())
                throw EDescriptionError(fileName + ", line " + LineNumber(index) + ": " + e.what() + " in \""
                                        + lines[index] + "\"");
            const char* closing = ValueOf(lines[opening]) == "State" ? "endState" : "end";
            throw EDescriptionError(fileName + ", line " + LineNumber(opening) + ": the block \"" + lines[opening]
                                    + "\" has no \"" + closing + "\" line before the end of the description");
        }
    }
}

void TWXFabrikor::ReadTopLevelBlock(const TLines& lines, size_t& index)
{
    using TReader = void (TWXFabrikor::*)(const TLines&, size_t&);
    // A kind missing from this table calls no reader and leaves the index on the opening line, so
    // the scan simply walks on through that block's lines.
    static constexpr std::array<std::pair<std::string_view, TReader>, 10> Kinds{{
        {"Bitmaps", &TWXFabrikor::ReadBitmaps},
        {"GlobalVars", &TWXFabrikor::ReadGlobalVars},
        {"MainDialog", &TWXFabrikor::ReadMainDialog},
        {"Web", &TWXFabrikor::ReadMainWeb},
        {"Toolweb", &TWXFabrikor::ReadToolWeb},
        {"Panel", &TWXFabrikor::ReadPanel},
        {"Label", &TWXFabrikor::ReadLabel},
        {"Button", &TWXFabrikor::ReadButton},
        {"Edit", &TWXFabrikor::ReadEdit},
        {"State", &TWXFabrikor::ReadState},
    }};
    // Each kind is tested against the line as it stands after the previous test: once a
    // block is read, the index is on its closing line, which is no kind.
    for (const auto& [kind, reader] : Kinds) {
        if (ValueOf(lines[index]) == kind)
            (this->*reader)(lines, index);
    }
}

void TWXFabrikor::ReadBitmaps(const TLines& lines, size_t& index)
{
    // Steps off the opening line. With that line at index 10 and two bitmaps after it, 11 and 12
    // are added and the index ends on "end" at 13.
    ++index;
    while (LineAt(lines, index) != "end") {
        Bitmaps->Add(ValueOf(lines[index]));
        ++index;
    }
}

void TWXFabrikor::ReadGlobalVars(const TLines& lines, size_t& index)
{
    GlobalVars->ReadBlock(lines, index, ModeLoad);
}

void TWXFabrikor::ReadMainDialog(const TLines& lines, size_t& index)
{
    // Fills the element made in the constructor, so a second block of this kind applies its keys
    // to the same element.
    MainDialog->ReadBlock(lines, index, ModeLoad);
}

void TWXFabrikor::ReadMainWeb(const TLines& lines, size_t& index)
{
    MainWeb->ReadBlock(lines, index, ModeLoad);
}

void TWXFabrikor::ReadToolWeb(const TLines& lines, size_t& index)
{
    // The element is owned before its block is read, so an error halfway leaves it to
    // FreeElements. The reference stays valid as the list grows, since only the pointers move.
    OwnMade(m_factory->MakeToolWeb(*this)).ReadBlock(lines, index, ModeLoad);
}

void TWXFabrikor::ReadPanel(const TLines& lines, size_t& index)
{
    OwnMade(m_factory->MakePanel(*this)).ReadBlock(lines, index, ModeLoad);
}

void TWXFabrikor::ReadLabel(const TLines& lines, size_t& index)
{
    OwnMade(m_factory->MakeLabel(*this)).ReadBlock(lines, index, ModeLoad);
}

void TWXFabrikor::ReadButton(const TLines& lines, size_t& index)
{
    TXButton& button = OwnMade(m_factory->MakeButton(*this));
    button.ReadBlock(lines, index, ModeLoad);
    // Comes after the whole block, when all the button's keys have been applied.
    button.EnableButton();
}

void TWXFabrikor::ReadEdit(const TLines& lines, size_t& index)
{
    OwnMade(m_factory->MakeEdit(*this)).ReadBlock(lines, index, ModeLoad);
}

void TWXFabrikor::ReadState(const TLines& lines, size_t& index)
{
    TXState& state = OwnMade(m_factory->MakeState(*this));
    // A state's name stands on the line after the opening one. With the opening line at index 40,
    // the name is taken from 41, and ReadBlock starts there too, unlike the other kinds, which
    // start on the opening line.
    ++index;
    state.ElementName = ValueOf(LineAt(lines, index));
    // States go into their own table here, in file order. Of two with the same name both are kept,
    // but a lookup by name gives the first.
    States.Add(state.ElementName, &state);
    state.ReadBlock(lines, index, ModeLoad);
}

GtkWidget* TWXFabrikor::FindParentControl(const std::string& name) const
{
    // Only the exact spellings stand for the main window and its browser; another case
    // finds the fixed element itself, which holds no control of its own.
    if (name == "Main Web")
        return WebWidget;
    if (name == "Main Dialog")
        return WindowWidget;
    TXWyv* element = FindObject(name);
    // An unknown name and an element without a control both give null, so the caller cannot tell
    // them apart.
    return element ? element->ParentControl() : nullptr;
}

const std::string& TWXFabrikor::LineAt(const TLines& lines, size_t index)
{
    // Turns running off the end into an error that LoadLines recognises by the index. The returned
    // reference is good only as long as the lines are.
    if (index >= lines.size())
        throw EDescriptionError("The description ends inside a block");
    return lines[index];
}

}
