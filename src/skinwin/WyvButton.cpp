// TWyvButton, the four-picture image button: the picture of its state, hover and press, and
// the click raised by a release over the button after a press on it.
#include "skinwin/WyvButton.h"

#include "platform/FileResolver.h"
#include "platform/ProcessFolders.h"

namespace fab {

namespace {
int32_t ComponentCounter = 0;
}

std::string NewComponentName()
{
    return "Wyvrax" + std::to_string(++ComponentCounter);
}

TWyvButton::TWyvButton()
    : Name(NewComponentName())
{
    OnMouseEnter = [this] { BEnter(); };
    OnMouseLeave = [this] { BExit(); };
    OnMouseUp = [this](TMouseButton b, TShiftState s, int32_t x, int32_t y, TCustomLayer* l) { BUp(b, s, x, y, l); };
    OnMouseDown = [this](TMouseButton b, TShiftState s, int32_t x, int32_t y, TCustomLayer* l) { BDown(b, s, x, y, l); };
}

TWyvButton::TButtonState TWyvButton::PictureState() const
{
    if (!Enabled())
        return bsDisabled;
    if (m_pressed)
        return bsPressed;
    return m_hovered ? bsOver : bsNormal;
}

void TWyvButton::ShowFlags()
{
    SetState(PictureState());
}

void TWyvButton::SetState(int state)
{
    const std::string* names[] = { &ImageNormal, &ImageOver, &ImagePressed, &ImageDisabled };
    const std::string name = state >= 0 && state < 4 ? *names[state] : std::string();
    if (name.empty() || name == Graphic->FileName())
        return;
    // Pictures are the project's: a relative name is always taken from the base folder.
    Graphic->SetFileName(IsAbsoluteName(name) ? name : BaseDir + name);
    const TBitmap32& image = Graphic->GetBitmap();
    SetBounds(Left(), Top(), image.Width(), image.Height());
}

void TWyvButton::SetEnabled(bool enabled)
{
    // Enabling shows Normal even under the pointer; the next entry shows Over again.
    m_hovered = false;
    m_pressed = false;
    SetControlEnabled(enabled);
    ShowFlags();
}

void TWyvButton::BEnter()
{
    if (!Enabled())
        return;
    // Over also when the left button that pressed it is still held: the release here clicks.
    m_hovered = true;
    m_pressed = false;
    ShowFlags();
}

void TWyvButton::BExit()
{
    if (!Enabled())
        return;
    m_hovered = false;
    m_pressed = Clicked();
    ShowFlags();
}

void TWyvButton::BDown(TMouseButton, TShiftState, int32_t, int32_t, TCustomLayer*)
{
    if (!Enabled())
        return;
    m_pressed = true;
    ShowFlags();
}

void TWyvButton::BUp(TMouseButton button, TShiftState, int32_t x, int32_t y, TCustomLayer*)
{
    if (!Enabled())
        return;
    const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
    m_pressed = false;
    m_hovered = inside;
    ShowFlags();
    if (button == TMouseButton::mbLeft && Clicked() && inside && OnClick)
        OnClick();
}

}
