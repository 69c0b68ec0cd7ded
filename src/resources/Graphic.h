#pragma once
// The small picture framework the icon, cursor and bitmap resources convert to and from:
// a graphic base class, a plain bitmap graphic and a container that holds one graphic.
#include "resources/Dib.h"
#include "resources/PixelImage.h"
#include "resources/ResourceBytes.h"

#include <functional>
#include <memory>
#include <string>

namespace fab {

// Named apart from the drawing surface's rectangle: both libraries reach one program.
struct TResourceRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual std::string ClassName() const = 0;
    // The virtual constructor: a new, empty graphic of the same class.
    virtual std::unique_ptr<TGraphic> NewInstance() const = 0;

    // Takes over what Source holds; the default raises the assignment error.
    virtual void Assign(const TGraphic* Source);
    // Draws onto a plain 32-bit image, clipped to it.
    virtual void Draw(PixelImage& Canvas, const TResourceRect& Rect) = 0;
    virtual bool GetEmpty() = 0;
    virtual int GetHeight() = 0;
    virtual int GetWidth() = 0;
    virtual void SetHeight(int Value) = 0;
    virtual void SetWidth(int Value) = 0;
    virtual Palette GetPalette() { return {}; }
    // The size of the pixels the graphic really holds, which rendering it into a bitmap
    // allocates; by default its width and height.
    virtual void GetDrawnSize(int& DrawnWidth, int& DrawnHeight)
    {
        DrawnWidth = GetWidth();
        DrawnHeight = GetHeight();
    }
    // The default writes SaveToStream into the file, replacing an existing one.
    virtual void SaveToFile(const std::string& FileName);
    virtual void LoadFromStream(MemoryStream& Stream) = 0;
    virtual void SaveToStream(MemoryStream& Stream) = 0;
    virtual void LoadFromClipboardFormat() = 0;
    virtual void SaveToClipboardFormat() = 0;

    bool Transparent = false;
    std::function<void(TGraphic&)> OnChange;

protected:
    void Changed();
};

// A plain bitmap graphic: 32-bit pixels; its stream form is a bitmap file.
class TBitmap : public TGraphic {
public:
    TBitmap() = default;
    explicit TBitmap(PixelImage pixels) : m_pixels(std::move(pixels)) {}

    std::string ClassName() const override { return "TBitmap"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TBitmap>(); }
    void Assign(const TGraphic* Source) override;
    void Draw(PixelImage& Canvas, const TResourceRect& Rect) override;
    bool GetEmpty() override { return m_pixels.Pixels.empty(); }
    int GetHeight() override { return m_pixels.Height; }
    int GetWidth() override { return m_pixels.Width; }
    void SetHeight(int Value) override;
    void SetWidth(int Value) override;
    void LoadFromStream(MemoryStream& Stream) override;
    void SaveToStream(MemoryStream& Stream) override;
    void LoadFromClipboardFormat() override;
    void SaveToClipboardFormat() override;

    const PixelImage& Pixels() const { return m_pixels; }
    void SetPixels(PixelImage pixels);

private:
    PixelImage m_pixels;
};

// Holds one graphic of any class, or none.
class TPicture {
public:
    TGraphic* Graphic() const { return m_graphic.get(); }
    // Keeps a copy of its own, made by the graphic's class and assigned from it (so pictures
    // that share images keep sharing them); none empties the container.
    void SetGraphic(const TGraphic* graphic);
    // The container's bitmap: a new, empty one unless it holds a bitmap already.
    TBitmap& Bitmap();

private:
    std::unique_ptr<TGraphic> m_graphic;
};

// Stretches `source` onto (x, y, w, h) of `target`, nearest pixel, clipped to the target;
// `blend` combines a source pixel with the target pixel under it.
void StretchPixels(PixelImage& target, int x, int y, int w, int h, int sourceWidth, int sourceHeight,
                   const std::function<void(uint32_t& targetPixel, int sx, int sy)>& blend);

// Draws the pixels of any graphic into a new image of its size; none for an empty graphic.
PixelImage RenderGraphic(TGraphic& graphic);

}
