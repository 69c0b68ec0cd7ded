#include "engine/State.h"

#include "engine/Button.h"
#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "engine/TextCuts.h"
#include "engine/WindowPart.h"
#include "skinwin/KUtilities.h"
#include "skinwin/UWyvForm.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace fab {

namespace {

// The longest text a size part is read from, after the name and after the width.
constexpr size_t MaxSizeText = 1000;

// The alpha limit of the shape that every state gives the windows it names.
constexpr int32_t StateAlphaThreshold = 100;

// The middle column and row of a nine-sliced skin stay at least this wide.
constexpr int MinimumInnerSize = 2;

// The inner rectangle is the description's and may lie anywhere in the 32-bit range, so the
// size is reckoned in 64 bits and stops at the ends of the window system's range.
void SetMinimumSize(TWindowPart& window, int64_t width, int64_t height)
{
    constexpr int64_t Largest = std::numeric_limits<gint>::max();
    GdkGeometry geometry{};
    geometry.min_width = static_cast<gint>(std::clamp<int64_t>(width, 1, Largest));
    geometry.min_height = static_cast<gint>(std::clamp<int64_t>(height, 1, Largest));
    gtk_window_set_geometry_hints(window.Window(), nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

// The main window takes the skin, inner rectangle and minimum size of the main dialog.
void ApplyMainDialogSkin(TWXFabrikor& main)
{
    TWindowPart* window = main.WindowPart;
    if (!window)
        return;
    const TXMainDialog& dialog = *main.MainDialog;
    TWyvForm& form = window->Form();
    ApplyStateShape(form);
    // Written directly: the file setter below reports the change once.
    form.Graphic->StretchRect = TRect{dialog.ILeft, dialog.ITop, dialog.IRight, dialog.IBottom};
    form.Graphic->SetFileName(dialog.Bitmap);
    const TBitmapRef skin = MediaList().GetBitmap(dialog.Bitmap);
    SetMinimumSize(*window, int64_t{skin->Width()} - dialog.IRight + dialog.ILeft + MinimumInnerSize,
                   int64_t{skin->Height()} - dialog.IBottom + dialog.ITop + MinimumInnerSize);
}

void ApplyPanelLook(TXPanel& panel)
{
    if (TWyvForm* window = panel.SkinWindow()) {
        ApplyStateShape(*window);
        const TBitmapRef skin = MediaList().GetBitmap(panel.SkinBitmapName());
        window->SetBounds(window->Left(), window->Top(), skin->Width(), skin->Height());
    }
}

// Places an element by its design values, as a block of that kind does once it is read and
// again when a later MainDialog block changes the bitmap the growth is measured against. An
// element of another kind has read the block by its own keys and is not placed by it.
void PlaceByKind(std::string_view kind, TXWyv& element)
{
    if (kind == "Web") {
        if (auto* web = dynamic_cast<TXMainWeb*>(&element))
            web->Relayout();
    } else if (kind == "Panel") {
        auto* panel = dynamic_cast<TXPanel*>(&element);
        if (panel && (panel->Style == "Menu" || panel->Style == "Relative"))
            panel->Relayout();
    } else if (kind == "Button") {
        if (auto* button = dynamic_cast<TXButton*>(&element))
            button->Relayout();
    } else if (kind == "Toolweb") {
        // A secondary web view places itself: grown with the main window when it sits on
        // it, at its design bounds on a panel.
        if (auto* web = dynamic_cast<TXToolWeb*>(&element))
            web->Relayout();
    } else if (kind == "Label") {
        if (auto* label = dynamic_cast<TXLabel*>(&element))
            label->Relayout();
    } else if (kind == "Edit") {
        if (auto* edit = dynamic_cast<TXEdit*>(&element))
            edit->Relayout();
    }
}

// The steps of a block just read: the look its kind takes from the state, then its place.
// Only the place depends on the main dialog's bitmap, so only the place is taken again.
void ApplyKindSteps(std::string_view kind, TXWyv& element)
{
    if (kind == "Panel") {
        if (auto* panel = dynamic_cast<TXPanel*>(&element))
            ApplyPanelLook(*panel);
    } else if (kind == "Button") {
        if (auto* button = dynamic_cast<TXButton*>(&element))
            button->ApplyStateLook();
    }
    PlaceByKind(kind, element);
}

// The elements a replay has placed so far, with the kind of the block that placed them.
using TPlaced = std::vector<std::pair<std::string_view, TXWyv*>>;

const std::string& StoredLine(const TLines& lines, size_t index)
{
    if (index >= lines.size())
        throw EDescriptionError("List index out of bounds (" + std::to_string(index) + ")");
    return lines[index];
}

// Replays the block that opens at line i, by the kind its opening line names; i ends on the
// block's closing line, or stays where it was for a block that names no element.
void ReplayBlock(TWXFabrikor& main, const TLines& lines, size_t& i, TPlaced& placed)
{
    static constexpr std::array<std::string_view, 7> Kinds{"MainDialog", "Web",   "Panel", "Toolweb",
                                                           "Button",     "Label", "Edit"};
    // Each kind is tested against the line as it stands after the previous test: a block
    // read leaves i on its "end" line, which names no kind.
    for (std::string_view kind : Kinds) {
        if (ValueOf(StoredLine(lines, i)) != kind)
            continue;
        if (kind == "MainDialog") {
            const std::string before = main.MainDialog->Bitmap;
            main.MainDialog->ReadBlock(lines, i, ModeState);
            ApplyMainDialogSkin(main);
            // The growth is measured against this bitmap: what the state placed before its
            // MainDialog block is placed again, so that the order of its blocks does not matter.
            if (main.MainDialog->Bitmap != before) {
                for (const auto& [placedKind, element] : placed)
                    PlaceByKind(placedKind, *element);
            }
        } else if (kind == "Web") {
            main.MainWeb->ReadBlock(lines, i, ModeState);
            ApplyKindSteps(kind, *main.MainWeb);
            placed.emplace_back(kind, main.MainWeb);
        } else if (TXWyv* element = main.Elements.Find(ValueOf(StoredLine(lines, i + 1)))) {
            element->ReadBlock(lines, i, ModeState);
            ApplyKindSteps(kind, *element);
            placed.emplace_back(kind, element);
        }
    }
}

}

void TXState::ReadBlock(const TLines& lines, size_t& index, int)
{
    // The index stands on the name line; the stored lines follow it.
    ++index;
    while (LineAt(lines, index) != "endState") {
        Lines.push_back(lines[index]);
        ++index;
    }
}

std::optional<std::pair<int, int>> StateRequestSize(const std::string& request)
{
    const auto firstComma = request.find(',');
    if (firstComma == std::string::npos)
        return std::nullopt;
    const std::string rest(FirstCharacters(std::string_view(request).substr(firstComma + 1), MaxSizeText));
    const auto secondComma = rest.find(',');
    if (secondComma == std::string::npos)
        return std::nullopt;
    try {
        const int width = StrToInt(rest.substr(0, secondComma));
        const int height = StrToInt(std::string(FirstCharacters(std::string_view(rest).substr(secondComma + 1), MaxSizeText)));
        if (width > 0 && height > 0)
            return std::pair{width, height};
    } catch (const EConvertError&) {
    }
    return std::nullopt;
}

void ApplyStateShape(TWyvForm& window)
{
    window.Graphic->SetTransparencyMode(4);
    window.SetAlphaThreshold(StateAlphaThreshold);
    window.SetShape(4);
}

void TWXFabrikor::SetState(const std::string& name)
{
    SetStateFlag = true;
    if (name.find(',') != std::string::npos) {
        SetStateSized(name);
        return;
    }
    if (TXState* state = States.Find(name)) {
        ApplyState(*state);
        CurrentState = name;
    }
}

void TWXFabrikor::ChangeState(const std::string& name)
{
    SetStateFlag = false;
    if (name.find(',') != std::string::npos) {
        ChangeStateSized(name);
        return;
    }
    if (TXState* state = States.Find(name)) {
        ApplyState(*state);
        CurrentState = name;
    }
}

void TWXFabrikor::SetStateSized(const std::string& request)
{
    SetState(request.substr(0, request.find(',')));
    ResizeForState(request);
}

void TWXFabrikor::ChangeStateSized(const std::string& request)
{
    ChangeState(request.substr(0, request.find(',')));
    ResizeForState(request);
}

void TWXFabrikor::ResizeForState(const std::string& request)
{
    // The size does not depend on whether the state exists.
    const auto size = StateRequestSize(request);
    TWindowPart* window = WindowPart;
    if (size && window)
        window->SetBounds(window->Left(), window->Top(), size->first, size->second);
}

TXState* TWXFabrikor::GetStateObject(size_t index) const
{
    return States.At(index).second;
}

void TWXFabrikor::ApplyState(TXState& state)
{
    // The window is drawn again once, whole: the places of many controls, each asked for
    // apart, would make a region of as many pieces for every frame to clip against.
    if (WindowWidget)
        gtk_widget_queue_draw(WindowWidget);
    ZOrderer.Clear();
    const TLines& lines = state.Lines;
    TPlaced placed;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (NameOf(lines[i]) == "Object")
            ReplayBlock(*this, lines, i, placed);
    }
    ZOrderer.Apply();
}

}
