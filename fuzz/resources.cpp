// Loads arbitrary bytes as icon, cursor, bitmap and string-table data and as a bitmap file,
// and runs their queries, drawing and saving. Every failure must be a ResourceError; anything else is a finding.
#include "resources/ExGraphics.h"
#include "resources/ResourceGraphics.h"
#include "resources/ResourceMessages.h"
#include "resources/Resources.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace fab;

// Only a ResourceError passes as an expected failure; any other exception leaves the fuzz target
// and ends the run. A throw skips the rest of its action, so steps that should run regardless of
// each other get separate guards.
template <class F>
void Guarded(F&& action)
{
    try {
        action();
    } catch (const ResourceError&) {
    }
}

// The shape byte picks a square that may hang over the edges of the 24 by 24 canvas: left and top
// run from -4 to 3, the side is 1, 13, 25 or 37. Shape 200 gives left -4, top -3 and side 37,
// which overhangs all four edges.
void DrawAround(TGraphic& graphic, uint8_t shape)
{
    PixelImage canvas(24, 24, 0x80123456u);
    const int left = shape % 8 - 4, top = shape / 8 % 8 - 4, size = shape / 64 * 12 + 1;
    graphic.Draw(canvas, TResourceRect{left, top, left + size, top + size});
}

// Loading and the last save have no guard of their own: a ResourceError there ends the function
// and is caught by the caller's guard.
void ExerciseIcon(const Bytes& data, uint8_t shape)
{
    TExIcon icon;
    MemoryStream stream(data);
    icon.LoadFromStream(stream);
    Guarded([&] { icon.GetWidth(); icon.GetHeight(); icon.GetColorCount(); icon.GetPalette(); });
    Guarded([&] { DrawAround(icon, shape); });
    Guarded([&] {
        TExIcon rebuilt;
        rebuilt.NewImage(icon.GetHandle(), nullptr);
        MemoryStream out;
        rebuilt.SaveToStream(out);
    });
    MemoryStream out;
    icon.SaveToStream(out);
}

void ExerciseCursor(const Bytes& data, uint8_t shape)
{
    TExCursor cursor;
    MemoryStream stream(data);
    cursor.LoadFromStream(stream);
    Guarded([&] { DrawAround(cursor, shape); });
    Guarded([&] {
        TExCursor rebuilt;
        rebuilt.NewImage(cursor.GetHandle(), nullptr);
        MemoryStream out;
        rebuilt.SaveToStream(out);
    });
}

void ExerciseBitmapFile(const Bytes& data, uint8_t shape)
{
    TBitmap bitmap;
    MemoryStream stream(data);
    bitmap.LoadFromStream(stream);
    DrawAround(bitmap, shape);
}

void ExerciseGraphicsResource(TGraphicsResource& resource, uint8_t shape)
{
    for (bool header : {true, false}) {
        resource.IncludeFileHeader = header;
        Guarded([&] { MemoryStream out; resource.SaveToStream(out); });
    }
    // These steps share one guard because each needs the one before it. They run with
    // IncludeFileHeader false, the value the loop leaves behind.
    Guarded([&] {
        TPicture picture;
        resource.GetPicture(picture);
        DrawAround(*picture.Graphic(), shape);
        resource.SetPicture(picture);
    });
}

// The caller does not guard this function, so a ResourceError from a constructor here would leave
// the fuzz target.
void ExerciseResources(const Bytes& data, uint8_t shape)
{
    TResourceModule module;
    TIconResource icon(&module, 1, data.size(), data.data(), 3);
    Guarded([&] { icon.GetWidth(); icon.GetHeight(); icon.GetColorCount(); });
    ExerciseGraphicsResource(icon, shape);
    TCursorResource cursor(&module, 2, data.size(), data.data(), 1);
    ExerciseGraphicsResource(cursor, shape);
    TBitmapResource bitmap(&module, 3, data.size(), data.data(), 2);
    ExerciseGraphicsResource(bitmap, shape);
    TStringsResource strings(&module, shape, data.size(), data.data(), 6);
    Guarded([&] { TStringList list; strings.GetStrings(list); });
    Guarded([&] { MemoryStream out; strings.SaveToStream(out); });
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ResourcesGuard resources;
    if (size < 1)
        return 0;
    // The first byte steers the drawing and is passed to the string resource; the rest is the
    // data, which is empty for a one-byte input.
    const uint8_t shape = data[0];
    const Bytes bytes(data + 1, data + size);
    Guarded([&] { ExerciseIcon(bytes, shape); });
    Guarded([&] { ExerciseCursor(bytes, shape); });
    Guarded([&] { ExerciseBitmapFile(bytes, shape); });
    ExerciseResources(bytes, shape);
    return 0;
}
