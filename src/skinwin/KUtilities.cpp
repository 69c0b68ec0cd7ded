/*
 * Keeps the fallback picture and the image cache in one function-local static and builds whichever
 * is missing, at start-up or on first use. The picture comes first because the cache's constructor
 * takes it.
 */
#include "skinwin/KUtilities.h"

#include "skinwin/ImageDecode.h"

namespace fab {

namespace {

struct TSkinWinModule {
    TBitmapRef Fallback;
    std::unique_ptr<KMediaList> Cache;
};

TSkinWinModule& Module()
{
    static TSkinWinModule module;
    return module;
}

}

void InitializeSkinWin()
{
    TSkinWinModule& module = Module();
    if (!module.Fallback) {
        auto picture = std::make_shared<TBitmap32>();
        DrawFallbackPicture(*picture);
        module.Fallback = std::move(picture);
    }
    if (!module.Cache)
        module.Cache = std::make_unique<KMediaList>(module.Fallback);
}

void FinalizeSkinWin()
{
    TSkinWinModule& module = Module();
    // This gives up one reference only; the cache holds its own until it goes too.
    module.Fallback.reset();
    module.Cache.reset();
}

KMediaList& MediaList()
{
    if (!Module().Cache)
        InitializeSkinWin();
    return *Module().Cache;
}

TBitmapRef NoImage()
{
    if (!Module().Fallback)
        InitializeSkinWin();
    return Module().Fallback;
}

}
