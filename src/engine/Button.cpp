#include "engine/Button.h"

#include "engine/Action.h"
#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "engine/WindowPart.h"
#include "platform/FileResolver.h"
#include "platform/ProcessFolders.h"

#include <gtk/gtk.h>

#include <array>
#include <string_view>
#include <utility>

namespace fab {

namespace {

// PlaySound compares the player's wave name with this text exactly, case included, and stays
// silent on a match.
constexpr const char* NoSound = "<NoSound>";

using TKeySetter = void (*)(TXButton&, const std::string&);

// The keys that act in every reading mode.
constexpr std::array<std::pair<std::string_view, TKeySetter>, 15> ButtonKeys{{
    {"Top", [](TXButton& b, const std::string& v) { b.Top = StrToInt(v); }},
    {"Left", [](TXButton& b, const std::string& v) { b.Left = StrToInt(v); }},
    {"Mask", [](TXButton& b, const std::string& v) { b.SetNormalImage(v); }},
    {"Touched", [](TXButton& b, const std::string& v) { b.SetOverImage(v); }},
    {"Pressed", [](TXButton& b, const std::string& v) { b.SetPressedImage(v); }},
    {"Disabled", [](TXButton& b, const std::string& v) { b.SetDisabledImage(v); }},
    {"Pressaction", [](TXButton& b, const std::string& v) { b.SetPressAction(v); }},
    {"Target", [](TXButton& b, const std::string& v) { b.Target = v; }},
    {"Alignment", [](TXButton& b, const std::string& v) { b.SetAlignment(v); }},
    {"Navigationtarget", [](TXButton& b, const std::string& v) { b.SetNavigationTarget(v); }},
    {"InvisibleColor", [](TXButton& b, const std::string& v) { b.SetInvisibleColor(StrToInt(v)); }},
    {"Sound", [](TXButton& b, const std::string& v) { b.SetSound(v); }},
    {"Hint", [](TXButton& b, const std::string& v) { b.SetHint(v); }},
    {"ZOrder",
     [](TXButton& b, const std::string& v) {
         const int z = StrToInt(v);
         // The source keeps a reference to the button, so the entry must not be applied once the
         // button is gone. Each "ZOrder" line read adds a further entry; a null widget is skipped
         // when the order is applied.
         b.GetMainForm().AddZOrder(z, [&b] { return b.ImageButton ? b.ImageButton->Widget() : nullptr; });
     }},
    {"Visible", [](TXButton& b, const std::string& v) { b.SetVisible(StrToBool(v)); }},
}};

bool IsPressCommand(const std::string& command)
{
    return command == "Move" || command == "Resize";
}

}

// With left 10, top 20, growth 50 by 30 and only the top anchor set, the result is 60, 20: the
// left edge moves along and the top edge stays.
TPoint ButtonPlacement(int left, int top, const TAnchors& anchors, int dx, int dy)
{
    // Only the near anchors count here; the far ones act through the anchoring alone.
    return TPoint{anchors.Left ? left : left + dx, anchors.Top ? top : top + dy};
}

TXButton::TXButton(TWXFabrikor& owner)
    : TXControl(owner)
{
    // The main window owns the action, so the plain pointer needs no delete here. It must exist
    // before BindHandlers reads its command.
    Action = &owner.Own(std::make_unique<TXAction>(owner));
    // Without a display (reading checks, fuzzing) there is nothing to draw on: the element
    // keeps its values and the parts that need a window stay out.
    if (gdk_display_get_default()) {
        ImageButton = std::make_unique<TWyvButton>();
        ImageButton->Graphic->SetNineSlice(false);
        m_anchoring.GetBounds = [this] {
            return TBounds{ImageButton->Left(), ImageButton->Top(), ImageButton->Width(), ImageButton->Height()};
        };
        m_anchoring.SetBounds = [this](const TBounds& b) { ImageButton->SetBounds(b.Left, b.Top, b.Width, b.Height); };
        m_anchoring.ParentSize = [this] { return ParentSize(); };
        // Visible as every new control is; it appears once it has a parent.
        ImageButton->Show();
    }
    Player.Async = true;
    // Binding here gives the button its handlers even if no block is ever read for it.
    BindHandlers();
}

TXButton::~TXButton()
{
    // The anchoring lets go of the parent before the image button leaves it.
    m_anchoring.Watch(nullptr);
    // Members die in reverse order of declaration, so without this reset the anchoring would go
    // before the image button that its callbacks work on.
    ImageButton.reset();
}

void TXButton::ReadBlock(const TLines& lines, size_t& index, int mode)
{
    // On entry index stands on the line that opens the block, and on return on its "end"; the
    // caller steps past that. Nested blocks follow the same rule, which is why one increment per
    // round is enough.
    ++index;
    while (LineAt(lines, index) != "end") {
        if (lines[index] == "Object=Action")
            Action->ReadBlock(lines, index, mode);
        else if (!ReadBehaviourBlock(lines, index, mode))
            ApplyKey(lines[index], mode);
        ++index;
    }
    // Every reading binds again, so a state that changes the command changes the event.
    BindHandlers();
}

void TXButton::ApplyKey(const std::string& line, int mode)
{
    if (ApplyNameKey(line, mode))
        return;
    const std::string key = NameOf(line);
    if (key == "Parent") {
        // Only the first load places the button. In other modes the line is still consumed here,
        // so replaying a state's block never moves the button to another parent.
        if (mode == ModeLoad)
            ApplyParent(ValueOf(line));
        return;
    }
    // Names must match exactly, case included; a key found nowhere in the table is ignored without
    // an error.
    for (const auto& [name, setter] : ButtonKeys) {
        if (key == name) {
            setter(*this, ValueOf(line));
            return;
        }
    }
}

void TXButton::BindHandlers()
{
    // Set before the test for an image button, so RunsOnPress also answers correctly without a
    // display.
    m_runsOnPress = IsPressCommand(Action->Command);
    if (!ImageButton)
        return;
    TWyvButton& button = *ImageButton;
    if (m_runsOnPress) {
        // The press starts the window drag, so the button shows no Pressed picture.
        button.OnClick = nullptr;
        button.OnMouseDown = [this](TMouseButton b, TShiftState s, int32_t x, int32_t y, TCustomLayer* l) {
            MouseDown(b, s, x, y, l);
        };
        return;
    }
    button.OnClick = [this] { Click(); };
    // The press handler must be set here as well, or a button whose command changed from "Move" to
    // another would keep running its action on press. The captured reference is to the very object
    // that holds the handler.
    button.OnMouseDown = [&button](TMouseButton b, TShiftState s, int32_t x, int32_t y, TCustomLayer* l) {
        button.BDown(b, s, x, y, l);
    };
}

void TXButton::ApplyParent(const std::string& name)
{
    TXWyv* element = GetMainForm().FindObject(name);
    if (dynamic_cast<TXMainDialog*>(element)) {
        if (TWindowPart* window = GetMainForm().WindowPart)
            SetParentControl(window->ClientArea());
    } else if (auto* panel = dynamic_cast<TXPanel*>(element)) {
        if (GtkWidget* container = panel->ParentControl())
            SetParentControl(container);
    }
}

GtkWidget* TXButton::ParentControl()
{
    return ImageButton ? ImageButton->Widget() : nullptr;
}

void TXButton::SetParentControl(GtkWidget* container)
{
    if (!ImageButton)
        return;
    ImageButton->SetParent(container);
    m_anchoring.Watch(SizedAncestor(container));
}

void TXButton::RequireParentForPicture() const
{
    // A button without a normal picture passes even with no parent.
    if (ImageButton && !ImageButton->Parent() && !ImageButton->ImageNormal.empty())
        throw EInvalidOperation("Element '" + ImageButton->Name + "' hat kein übergeordnetes Fenster");
}

void TXButton::EnableButton()
{
    SetButtonEnabled(true);
}

void TXButton::SetButtonEnabled(bool enabled)
{
    if (!ImageButton)
        return;
    // Checked before anything changes, so a throw leaves the enabled state untouched.
    RequireParentForPicture();
    ImageButton->SetEnabled(enabled);
}

void TXButton::ApplyStateLook()
{
    if (!ImageButton)
        return;
    RequireParentForPicture();
    ImageButton->Graphic->SetTransparencyMode(4);
    ImageButton->SetAlphaThreshold(100);
    ImageButton->SetShape(4);
    // This also undoes an earlier disabling, such as one made through EnableCommandButtons.
    ImageButton->SetEnabled(true);
    ImageButton->Invalidate();
}

bool TXButton::OnMainWindow() const
{
    TWindowPart* window = GetMainForm().WindowPart;
    return window && ImageButton && ImageButton->Parent() && ImageButton->Parent() == window->ClientArea();
}

std::pair<int, int> TXButton::Growth() const
{
    if (!OnMainWindow())
        return {0, 0};
    return GetMainForm().WindowPart->Growth();
}

std::optional<std::pair<int, int>> TXButton::ParentSize() const
{
    if (OnMainWindow()) {
        const TWindowPart& window = *GetMainForm().WindowPart;
        return std::pair{window.Width(), window.Height()};
    }
    GtkWidget* parent = ImageButton && ImageButton->Parent() ? SizedAncestor(ImageButton->Parent()) : nullptr;
    if (!parent || !gtk_widget_get_realized(parent))
        return std::nullopt;
    return std::pair{gtk_widget_get_allocated_width(parent), gtk_widget_get_allocated_height(parent)};
}

void TXButton::Relayout()
{
    if (!ImageButton)
        return;
    const auto [dx, dy] = Growth();
    const TPoint place = ButtonPlacement(Left, Top, Anchors(), dx, dy);
    // The size stays: it follows the picture shown.
    ImageButton->SetBounds(place.X, place.Y, ImageButton->Width(), ImageButton->Height());
    m_anchoring.Placed(ParentSize());
}

void TXButton::Click()
{
    // The sound comes second, so if the action changes the wave name, the new sound is the one
    // played.
    Action->Execute();
    PlaySound();
}

void TXButton::MouseDown(TMouseButton, TShiftState, int32_t, int32_t, TCustomLayer*)
{
    // A disabled button ignores the mouse, also when its press starts a drag.
    if (ImageButton && !ImageButton->Enabled())
        return;
    // The sound comes first here, unlike in Click, because the action starts a window drag.
    PlaySound();
    Action->Execute();
}

void TXButton::PlaySound()
{
    // A copy, because the player's wave name is overwritten below while the original text is still
    // needed.
    const std::string name = Player.WaveName;
    if (name == NoSound || name.empty())
        return;
    // The name is tried as it stands first. A relative "click.wav" not found that way is then
    // looked for under BaseDir.
    if (FileExistsResolved(name)) {
        Player.WaveName = ResolveFile(name);
    } else if (!IsAbsoluteName(name) && FileExistsResolved(BaseDir + name)) {
        // Later plays find the file at once.
        Player.WaveName = ResolveFile(BaseDir + name);
    } else {
        // A missing file is no error. The wave name stays unresolved, so the next play searches
        // again.
        return;
    }
    Player.Play();
}

void TXButton::SetNormalImage(const std::string& name)
{
    // The element keeps its own copy of the name, so it stays readable without a display; the
    // other three picture setters do the same.
    NormalImage = name;
    if (ImageButton)
        ImageButton->ImageNormal = name;
}

void TXButton::SetOverImage(const std::string& name)
{
    OverImage = name;
    if (ImageButton)
        ImageButton->ImageOver = name;
}

void TXButton::SetPressedImage(const std::string& name)
{
    PressedImage = name;
    if (ImageButton)
        ImageButton->ImagePressed = name;
}

void TXButton::SetDisabledImage(const std::string& name)
{
    DisabledImage = name;
    if (ImageButton)
        ImageButton->ImageDisabled = name;
}

void TXButton::SetAlignment(const std::string& text)
{
    Alignment = text;
    // Nothing moves yet; Relayout reads these anchors the next time it places the button.
    m_anchoring.Anchors = AnchorsFromAlignment(text);
}

void TXButton::SetInvisibleColor(int color)
{
    if (ImageButton)
        ImageButton->Graphic->SetTransparentColor(color);
}

void TXButton::SetSound(const std::string& name)
{
    // Sound keeps the text as read, while PlaySound may replace the player's name with a resolved
    // path. Setting the sound again discards that path.
    Sound = name;
    Player.WaveName = name;
}

void TXButton::SetHint(const std::string& text)
{
    if (!ImageButton)
        return;
    // An empty hint shows no tool tip at all.
    gtk_widget_set_tooltip_text(ImageButton->Widget(), text.empty() ? nullptr : text.c_str());
}

void TXButton::SetVisible(bool visible)
{
    if (!ImageButton)
        return;
    if (visible)
        ImageButton->Show();
    else
        ImageButton->Hide();
}

void EnableCommandButtons(TWXFabrikor& main, const std::string& target, const std::string& command, bool enabled)
{
    for (const auto& [name, element] : main.Elements.Entries()) {
        auto* button = dynamic_cast<TXButton*>(element);
        // The action's own target is compared, not the button's Target field, and both texts must
        // match exactly.
        if (button && button->Action && button->Action->Target == target && button->Action->Command == command)
            button->SetButtonEnabled(enabled);
    }
}

}
