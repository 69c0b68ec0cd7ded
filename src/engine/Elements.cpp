/*
 * Makes a new, plain element of each kind for the main window, which calls these methods while it
 * is built and while it reads the description. The factory keeps no pointer to what it makes, so
 * the caller has to take ownership. A derived factory can replace single kinds and inherit the
 * others.
 */
#include "engine/Elements.h"

#include "engine/Action.h"
#include "engine/Behaviour.h"
#include "engine/Fabrikor.h"

#include <memory>

namespace fab {

std::unique_ptr<TXMainDialog> TElementFactory::MakeMainDialog(TWXFabrikor& owner)
{
    return std::make_unique<TXMainDialog>(owner);
}

std::unique_ptr<TXMainWeb> TElementFactory::MakeMainWeb(TWXFabrikor& owner)
{
    return std::make_unique<TXMainWeb>(owner);
}

std::unique_ptr<TXToolWeb> TElementFactory::MakeToolWeb(TWXFabrikor& owner)
{
    return std::make_unique<TXToolWeb>(owner);
}

std::unique_ptr<TXPanel> TElementFactory::MakePanel(TWXFabrikor& owner)
{
    return std::make_unique<TXPanel>(owner);
}

std::unique_ptr<TXLabel> TElementFactory::MakeLabel(TWXFabrikor& owner)
{
    return std::make_unique<TXLabel>(owner);
}

std::unique_ptr<TXButton> TElementFactory::MakeButton(TWXFabrikor& owner)
{
    return std::make_unique<TXButton>(owner);
}

std::unique_ptr<TXEdit> TElementFactory::MakeEdit(TWXFabrikor& owner)
{
    return std::make_unique<TXEdit>(owner);
}

std::unique_ptr<TXState> TElementFactory::MakeState(TWXFabrikor& owner)
{
    return std::make_unique<TXState>(owner);
}

}
