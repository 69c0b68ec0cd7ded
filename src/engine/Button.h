#pragma once
// The button element: a four-picture image button on the main window or on a panel's window,
// with one action, run on click (on press for "Move" and "Resize"), and a click sound.
#include "engine/Anchors.h"
#include "engine/Wyv.h"
#include "skinwin/WyvButton.h"
#include "skinwin/WavePlay.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace fab {

class TXAction;

// The platform's error for a control that needs its window before it has a parent.
class EInvalidOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the layout puts a button: the design position, shifted by the main window's growth
// on each axis whose near anchor (left, top) is not set.
struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};
TPoint ButtonPlacement(int left, int top, const TAnchors& anchors, int dx, int dy);

class TXButton : public TXControl {
public:
    explicit TXButton(TWXFabrikor& owner);
    ~TXButton() override;

    void ReadBlock(const TLines& lines, size_t& index, int mode) override;
    void ApplyKey(const std::string& line, int mode) override;
    // A label that names this button as its parent sits on its image button.
    GtkWidget* ParentControl() override;
    // Moves the image button to its design place, grown with the main window.
    void Relayout() override;

    // The reader enables the image button once its block has been read in the first reading.
    virtual void EnableButton();
    // What a state does to the button after replaying its block: the key colour becomes
    // transparent, the button is shaped by its picture's alpha, enabled and repainted.
    void ApplyStateLook();
    // Enables or disables the image button; a disabled one shows its Disabled picture and
    // ignores the mouse.
    void SetButtonEnabled(bool enabled);

    // The handlers bound to the image button.
    void Click();
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y, TCustomLayer* layer);
    void PlaySound();

    void SetNormalImage(const std::string& name);
    void SetOverImage(const std::string& name);
    void SetPressedImage(const std::string& name);
    void SetDisabledImage(const std::string& name);
    void SetPressAction(const std::string& text) { Pressaction = text; }
    void SetNavigationTarget(const std::string& text) { Navigationtarget = text; }
    void SetAlignment(const std::string& text);
    void SetInvisibleColor(int color);
    void SetSound(const std::string& name);
    void SetHint(const std::string& text);
    void SetVisible(bool visible);

    // The anchors that "Alignment" set; left and top until an "Alignment" line is read.
    const TAnchors& Anchors() const { return m_anchoring.Anchors; }
    // Whether the image button runs the action on press rather than on click.
    bool RunsOnPress() const { return m_runsOnPress; }

    std::string Navigationtarget;
    // The visible button, owned by the element. Without a display there is none, and the
    // element keeps only its values.
    std::unique_ptr<TWyvButton> ImageButton;
    std::string Pressaction = "Nothing";
    std::string PressedImage;
    std::string NormalImage;
    std::string OverImage;
    std::string DisabledImage;
    std::string Sound = "<NoSound>";
    std::string Alignment;
    std::string Target;
    TPlayerWave Player;
    int Top = 0;
    int Left = 0;
    // The action run on click; owned by the main window.
    TXAction* Action = nullptr;

private:
    void ApplyParent(const std::string& name);
    void SetParentControl(GtkWidget* container);
    void BindHandlers();
    // Fails with the platform's error when the image button would need its window and has
    // no parent to make it in.
    void RequireParentForPicture() const;
    // The main window's growth when the button sits on it; none on any other parent.
    std::pair<int, int> Growth() const;
    std::optional<std::pair<int, int>> ParentSize() const;
    bool OnMainWindow() const;

    TAnchoring m_anchoring;
    bool m_runsOnPress = false;
};

// Enables or disables every named button whose action has exactly this target and command,
// as the browsers' command-state events ask for their Back and Forward buttons.
void EnableCommandButtons(TWXFabrikor& main, const std::string& target, const std::string& command, bool enabled);

}
