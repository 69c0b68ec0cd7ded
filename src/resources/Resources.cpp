/*
 * Brings the resource units up and down as one; finalising runs in reverse order, so the class
 * registry is freed after the units that register in it.
 */
#include "resources/Resources.h"

#include "resources/ExGraphics.h"
#include "resources/ResourceGraphics.h"
#include "resources/ResourceMessages.h"
#include "resources/ResourceModule.h"

namespace fab {

void InitializeResources()
{
    InitializeResourceModule();
    InitializeExGraphics();
    InitializeResourceMessages();
    InitializeResourceGraphics();
}

void FinalizeResources()
{
    FinalizeResourceGraphics();
    FinalizeResourceMessages();
    FinalizeExGraphics();
    FinalizeResourceModule();
}

}
