/*
 * Moves pictures between files, streams, 32-bit pixel images and a container that owns one
 * graphic. Bitmap changes go through Assign or SetPixels, which both end in Changed, so a listener
 * hears of a new image only once it is in place. Rendering takes a bitmap's pixels directly and
 * has other graphics draw themselves onto a fresh image. Bitmap drawing goes through the shared
 * stretch loop, which does the clipping and scaling.
 */
#include "resources/Graphic.h"

#include <algorithm>
#include <fstream>

namespace fab {

namespace {

// Far beyond any icon or skin image; a size read from broken data must not exhaust memory.
constexpr int64_t MaxRenderedPixels = int64_t{1} << 26;

}

void TGraphic::Assign(const TGraphic* Source)
{
    throw AssignError(Source ? Source->ClassName() : "nil", ClassName());
}

void TGraphic::SaveToFile(const std::string& FileName)
{
    // The picture is written to memory first because opening the file truncates it: if
    // SaveToStream raises, an existing file keeps its contents.
    MemoryStream stream;
    SaveToStream(stream);
    std::ofstream file(FileName, std::ios::binary | std::ios::trunc);
    if (!file)
        throw ResourceError("Cannot create file \"" + FileName + "\"");
    file.write(reinterpret_cast<const char*>(stream.bytes().data()), static_cast<std::streamsize>(stream.Size()));
    // Flushing here brings out errors of still buffered data, such as a full disk, which the
    // destructor would swallow.
    if (!file.flush())
        throw ResourceError("Cannot write file \"" + FileName + "\"");
}

void TGraphic::Changed()
{
    if (OnChange)
        OnChange(*this);
}

void TBitmap::Assign(const TGraphic* Source)
{
    // The cast also gives null for a null Source, so both that and a foreign class end in the base
    // class's error.
    const auto* bitmap = dynamic_cast<const TBitmap*>(Source);
    if (!bitmap)
        return TGraphic::Assign(Source);
    m_pixels = bitmap->m_pixels;
    Changed();
}

void TBitmap::Draw(PixelImage& Canvas, const TResourceRect& Rect)
{
    StretchPixels(Canvas, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, m_pixels.Width,
                  m_pixels.Height, [this](uint32_t& pixel, int sx, int sy) { pixel = m_pixels.At(sx, sy); });
}

void TBitmap::SetHeight(int Value)
{
    PixelImage resized(m_pixels.Width, Value);
    for (int y = 0; y < std::min(resized.Height, m_pixels.Height); ++y)
        std::copy_n(&m_pixels.At(0, y), resized.Width, &resized.At(0, y));
    SetPixels(std::move(resized));
}

void TBitmap::SetWidth(int Value)
{
    PixelImage resized(Value, m_pixels.Height);
    for (int y = 0; y < resized.Height; ++y)
        std::copy_n(&m_pixels.At(0, y), std::min(resized.Width, m_pixels.Width), &resized.At(0, y));
    SetPixels(std::move(resized));
}

void TBitmap::SetPixels(PixelImage pixels)
{
    m_pixels = std::move(pixels);
    Changed();
}

void TBitmap::LoadFromStream(MemoryStream& Stream)
{
    const Bytes file = Stream.ReadRest();
    const char* what = "Bitmap file";
    if (file.size() < 14 || file[0] != 'B' || file[1] != 'M')
        throw ResourceError("Bitmap image is not valid");
    const uint32_t bitsOffset = ReadU32(file, 10, what);
    const DibLayout layout = ReadDibLayout(file, 14, what);
    // Decoding finishes before the pixels are replaced, so broken data raises and leaves the old
    // image, though the stream has been read to its end.
    SetPixels(DecodeDib(file, layout, bitsOffset, what));
}

void TBitmap::SaveToStream(MemoryStream& Stream)
{
    const Bytes rows = EncodeDibRows(m_pixels, 24, {});
    BitmapInfoHeader h;
    h.Width = m_pixels.Width;
    h.Height = m_pixels.Height;
    h.BitCount = 24;
    h.SizeImage = static_cast<uint32_t>(rows.size());
    Stream.WriteText("BM");
    Stream.WriteU32(static_cast<uint32_t>(14 + BitmapHeaderSize + rows.size()));
    Stream.WriteU32(0);
    Stream.WriteU32(14 + BitmapHeaderSize);
    WriteBitmapHeader(Stream, h);
    Stream.Write(rows);
}

void TBitmap::LoadFromClipboardFormat()
{
    throw ResourceError("Clipboard not supported for bitmaps");
}

void TBitmap::SaveToClipboardFormat()
{
    throw ResourceError("Clipboard not supported for bitmaps");
}

void TPicture::SetGraphic(const TGraphic* graphic)
{
    if (!graphic) {
        m_graphic.reset();
        return;
    }
    // The copy is complete before the old graphic is released, so a failing Assign keeps the old
    // one, and passing the graphic already held works.
    auto copy = graphic->NewInstance();
    copy->Assign(graphic);
    m_graphic = std::move(copy);
}

TBitmap& TPicture::Bitmap()
{
    if (!dynamic_cast<TBitmap*>(m_graphic.get()))
        m_graphic = std::make_unique<TBitmap>();
    return static_cast<TBitmap&>(*m_graphic);
}

void StretchPixels(PixelImage& target, int x, int y, int w, int h, int sourceWidth, int sourceHeight,
                   const std::function<void(uint32_t& targetPixel, int sx, int sy)>& blend)
{
    // Empty or inverted rectangles draw nothing, and the divisions below never see a zero size.
    if (w <= 0 || h <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t{x} + w, target.Width);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + h, target.Height);
    for (int64_t ty = top; ty < bottom; ++ty) {
        // Measured from the unclipped y, so clipping does not shift the picture. With y = -2, h =
        // 8 and 4 source rows, target row 0 takes source row 2 * 4 / 8 = 1.
        const auto sy = static_cast<int>((ty - y) * sourceHeight / h);
        for (int64_t tx = left; tx < right; ++tx) {
            const auto sx = static_cast<int>((tx - x) * sourceWidth / w);
            blend(target.At(static_cast<int>(tx), static_cast<int>(ty)), sx, sy);
        }
    }
}

PixelImage RenderGraphic(TGraphic& graphic)
{
    if (graphic.GetEmpty())
        return {};
    if (auto* bitmap = dynamic_cast<TBitmap*>(&graphic))
        return bitmap->Pixels();
    int drawnWidth = 0, drawnHeight = 0;
    graphic.GetDrawnSize(drawnWidth, drawnHeight);
    // Widened to 64 bits so that the product below cannot overflow; 8192 x 8192 is exactly the
    // limit and still passes.
    const int64_t width = drawnWidth, height = drawnHeight;
    if (width <= 0 || height <= 0)
        return {};
    if (width * height > MaxRenderedPixels)
        throw ResourceError("Picture is too large to be stored as a bitmap");
    // Starts opaque black, which is what remains wherever the graphic leaves the target untouched.
    PixelImage image(static_cast<int>(width), static_cast<int>(height), 0xFF000000u);
    graphic.Draw(image, TResourceRect{0, 0, image.Width, image.Height});
    return image;
}

}
