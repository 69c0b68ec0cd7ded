#pragma once
// The element classes of the project description, one header each, and the factory that
// makes them. The command operations are virtual so that the command language can be
// exercised against recording doubles.
#include "engine/Button.h"
#include "engine/Edit.h"
#include "engine/Label.h"
#include "engine/MainDialog.h"
#include "engine/MainWeb.h"
#include "engine/Panel.h"
#include "engine/ToolWeb.h"
#include "engine/State.h"
#include "engine/Wyv.h"

#include <memory>
#include <string>

namespace fab {

// Makes every element of the description. The real one makes the elements as they are;
// tests derive from it to make recording doubles.
class TElementFactory {
public:
    virtual ~TElementFactory() = default;
    virtual std::unique_ptr<TXMainDialog> MakeMainDialog(TWXFabrikor& owner);
    virtual std::unique_ptr<TXMainWeb> MakeMainWeb(TWXFabrikor& owner);
    virtual std::unique_ptr<TXToolWeb> MakeToolWeb(TWXFabrikor& owner);
    virtual std::unique_ptr<TXPanel> MakePanel(TWXFabrikor& owner);
    virtual std::unique_ptr<TXLabel> MakeLabel(TWXFabrikor& owner);
    virtual std::unique_ptr<TXButton> MakeButton(TWXFabrikor& owner);
    virtual std::unique_ptr<TXEdit> MakeEdit(TWXFabrikor& owner);
    virtual std::unique_ptr<TXState> MakeState(TWXFabrikor& owner);
};

}
