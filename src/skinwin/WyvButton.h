#pragma once
// TWyvButton: the four-picture image button, a skinned child window.
#include <cstdint>
#include <functional>
#include <string>

#include "skinwin/UWyvFrame.h"

namespace fab {

// The process-wide running name of image buttons: "Wyvrax1", "Wyvrax2", ...
std::string NewComponentName();

class TWyvButton : public TWyvFrame {
public:
    enum TButtonState : int { bsNormal = 0, bsOver = 1, bsPressed = 2, bsDisabled = 3 };

    TWyvButton();

    std::string Name;
    std::string ImageNormal, ImageOver, ImagePressed, ImageDisabled;
    // Raised when the left button is released over the button after a press on it.
    std::function<void()> OnClick;

    // Shows the picture of a state, taking its size.
    virtual void SetState(int state);
    virtual void SetEnabled(bool enabled);

    virtual void BEnter();
    virtual void BExit();
    virtual void BUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y, TCustomLayer* layer);
    virtual void BDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y, TCustomLayer* layer);

    bool Hovered() const { return m_hovered; }
    bool Pressed() const { return m_pressed; }
    // The picture that the flags stand for.
    TButtonState PictureState() const;

private:
    void ShowFlags();

    bool m_hovered = false;
    bool m_pressed = false;
};

}
