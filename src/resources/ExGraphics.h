#pragma once
// Icon and cursor pictures that keep the raw data of one image of an icon or cursor resource,
// make a handle from it only when one is needed and share one image between copies; with the
// bitmap helpers they need and the two process-wide palettes.
#include "resources/Dib.h"
#include "resources/Graphic.h"
#include "resources/IconHandle.h"

#include <memory>

namespace fab {

// Pixel formats in the order of the class library's bitmap pixel formats.
enum class TPixelFormat : uint8_t {
    pfDevice = 0, pf1bit = 1, pf4bit = 2, pf8bit = 3, pf15bit = 4, pf16bit = 5, pf24bit = 6, pf32bit = 7, pfCustom = 8
};

// The palettes made at initialisation; using them outside its lifetime raises.
const Palette& SystemPalette256();
const Palette& TwoColourPalette();
// The class library's 16-colour system palette: the standard VGA order.
const Palette& SystemPalette16();
// The built-in 256-colour table used when the screen is not a palette device.
Palette BuiltInPalette256();
void InitializeExGraphics();
void FinalizeExGraphics();

// Bitmap routines over our bitmaps: a bitmap here is a 32-bit image.
void FillDibHeader(const PixelImage& Bitmap, BitmapInfoHeader& Header, int Colors);
void GetDibSizes(const PixelImage& Bitmap, size_t& HeaderSize, size_t& ImageSize, int Colors);
// Fills Header and Bits (rows bottom-up) for the colour count; an empty palette picks the
// standard one of that size. True when any rows were read.
bool ReadDibBits(const PixelImage& Bitmap, const Palette& Palette, BitmapInfoHeader& Header, Bytes& Bits, int Colors);
Palette PaletteFromDibHeader(ByteSpan Header);
void CursorFromImageData(MemoryStream& Stream, HIcon& Handle);
void IconFromImageData(MemoryStream& Stream, HIcon& Handle, Palette& Palette);
void WriteCursorImage(MemoryStream& Stream, const HIcon& Cursor);
void WriteIconImage(MemoryStream& Stream, const HIcon& Icon, int Colors);
void DrawIconStretched(PixelImage& DC, const HIcon& Icon, int X, int Y, int W, int H);

// The shared image of a cursor or icon picture: its handle and its data, either may be missing.
struct TCursorImage {
    HIcon Handle;
    std::unique_ptr<MemoryStream> Stream;
    void FreeHandle() { Handle.reset(); }
};
struct TExIconImage {
    HIcon Handle;
    std::unique_ptr<MemoryStream> Stream;
    void FreeHandle() { Handle.reset(); }
};

class TExCursor : public TGraphic {
public:
    TExCursor();
    std::string ClassName() const override { return "TExCursor"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TExCursor>(); }
    void Assign(const TGraphic* Source) override;
    void Draw(PixelImage& Canvas, const TResourceRect& Rect) override;
    bool GetEmpty() override { return !Image->Handle && !Image->Stream; }
    int GetHeight() override { return SystemCursorHeight; }
    int GetWidth() override { return SystemCursorWidth; }
    void SetHeight(int Value) override;
    void SetWidth(int Value) override;
    void LoadFromStream(MemoryStream& Stream) override;
    void SaveToStream(MemoryStream& Stream) override;
    void LoadFromClipboardFormat() override;
    void SaveToClipboardFormat() override;

    HIcon GetHandle();
    void HandleNeeded();
    void ImageNeeded();
    void NewImage(HIcon Handle, std::unique_ptr<MemoryStream> Stream);
    // The shared image, to tell which pictures share one.
    const TCursorImage* SharedImage() const { return Image.get(); }

private:
    std::shared_ptr<TCursorImage> Image;
};

class TExIcon : public TGraphic {
public:
    TExIcon();
    std::string ClassName() const override { return "TExIcon"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TExIcon>(); }
    void Assign(const TGraphic* Source) override;
    void Draw(PixelImage& Canvas, const TResourceRect& Rect) override;
    bool GetEmpty() override { return !Image->Handle && !Image->Stream; }
    int GetHeight() override;
    int GetWidth() override;
    void SetHeight(int Value) override;
    void SetWidth(int Value) override;
    fab::Palette GetPalette() override;
    // The size of the decoded image: none when the data makes no handle, whatever its
    // header claims.
    void GetDrawnSize(int& DrawnWidth, int& DrawnHeight) override;
    void SaveToFile(const std::string& FileName) override;
    void LoadFromStream(MemoryStream& Stream) override;
    void SaveToStream(MemoryStream& Stream) override;
    void LoadFromClipboardFormat() override;
    void SaveToClipboardFormat() override;

    HIcon GetHandle();
    void HandleNeeded();
    void ImageNeeded();
    void NewImage(HIcon Handle, std::unique_ptr<MemoryStream> Stream);
    TPixelFormat GetPixelFormat();
    int GetBitsPerPixel();
    int GetColorCount();
    const TExIconImage* SharedImage() const { return Image.get(); }

private:
    void ForgetPalette();

    std::shared_ptr<TExIconImage> Image;
    TPixelFormat PixelFormat = TPixelFormat::pf4bit;
    int Width = SystemIconWidth;
    int Height = SystemIconHeight;
    // The cached palette; empty when none is made.
    fab::Palette Palette;
};

}
