/*
 * Draws a surface's image through an ordered list of paint stages into a back buffer and copies
 * that buffer to the window at each paint. Setters draw nothing: they drop CacheValid, which
 * guards the image rectangle and transform, and BufferValid, which guards the rendered pixels, and
 * ask the native window for a repaint. PaintWindow then fits the buffer, renders it if stale and
 * copies it. Native size and mouse events are recorded here first and then passed on to the On...
 * callbacks, so a handler sees the state its event has produced.
 */
#include "skinwin/ZSurface.h"

#include <algorithm>
#include <cmath>

namespace fab {

// One value for all surfaces: MouseMove writes the cursor of the surface under the pointer and
// MouseLeave empties it.
std::string ScreenCursor;

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    // The product is taken in 64 bits because a size times 65536 passes 32 bits from 32768 pixels
    // on.
    int64_t num = int64_t(a) * int64_t(b);
    int64_t den = c;
    // The sign moves to the numerator, so the rounding below has only one sign to look at.
    if (den < 0)
        num = -num, den = -den;
    // Integer division cuts toward zero, so half the divisor is added to the magnitude: -7 / 2
    // becomes -((7 + 1) / 2) = -4, and 7 / 2 becomes 4.
    const int64_t q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
    return static_cast<int32_t>(q);
}

TZSurface::TZSurface()
{
    Buffer.BeginUpdate();
    // Both callbacks capture this, so they rely on the surface staying at its address; the class
    // deletes its copy operations.
    Bitmap.OnChange = [this] { NotifyChange(); };
    Bitmap.OnResize = [this] { BitmapSizeChanged(); };
    // A virtual call in a constructor runs this class's version, so an override in a derived class
    // is not reached from here.
    AddDefaultStages();
}

void TZSurface::Loaded()
{
    // Marked stale before the handler runs, so the stages it sets up show at the next paint.
    BufferValid = false;
    FireInitStages();
}

void TZSurface::FireInitStages()
{
    if (OnInitStages)
        OnInitStages();
}

// The reference points into a vector, so the next AddStage may invalidate it. Until the caller
// fills it in, the stage has code 0, which RunStage passes over.
TPaintStage& TZSurface::AddStage()
{
    return PaintStages.emplace_back();
}

void TZSurface::AddDefaultStages()
{
    // The order is the painting order: the background must come before the image that covers it.
    // Both frame stages have RunTime false, so RenderBuffer skips them unless someone switches
    // them on.
    const TPaintStage defaults[] = {
        { true, true, PST_CLEAR_BACKGND, 0 },
        { true, false, PST_CONTROL_FRAME, 0 },
        { true, true, PST_DRAW_BITMAP, 0 },
        { true, false, PST_BITMAP_FRAME, 0 },
        { true, true, PST_DRAW_LAYERS, 0x80000000u },
    };
    // Appends to what is there, so a second call would run each default stage twice.
    PaintStages.insert(PaintStages.end(), std::begin(defaults), std::end(defaults));
}

void TZSurface::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    BufferValid = false;
    width = std::max(width, 0);
    height = std::max(height, 0);
    const bool resized = width != m_width || height != m_height;
    // The new size is stored before the native window is told. If the window reports the same size
    // back through NativeSized, that finds nothing new and Resize is not run a second time.
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    NativeSetBounds(left, top, width, height);
    if (resized)
        Resize();
}

void TZSurface::NativeSized(int32_t left, int32_t top, int32_t width, int32_t height)
{
    m_left = left;
    m_top = top;
    // A move alone ends here: the position is recorded and the rendered pixels stay valid.
    if (width == m_width && height == m_height)
        return;
    BufferValid = false;
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    Resize();
}

void TZSurface::Resize()
{
    InvalidateCache();
    FitBuffer();
    // FitBuffer marks the buffer stale only when it reallocates. Within the slack it keeps the old
    // pixels, which were drawn for another size.
    BufferValid = false;
    if (OnResize)
        OnResize();
}

void TZSurface::Invalidate()
{
    BufferValid = false;
    CacheValid = false;
    NativeInvalidate();
}

void TZSurface::NotifyChange()
{
    // A change during a held update is dropped, not queued, and EndUpdate here only counts down.
    // Whoever holds updates must call NotifyChange or Invalidate afterwards to get a repaint.
    if (UpdateCount != 0)
        return;
    Invalidate();
    if (OnChange)
        OnChange();
}

void TZSurface::BitmapSizeChanged()
{
    if (AutoSize) {
        int32_t w = Bitmap.Width(), h = Bitmap.Height();
        // With AutoSize the surface follows the scaled image: 200 x 150 at scale 1.5 gives 300 x
        // 225.
        if (m_scaleMode == TScaleMode::smScale) {
            w = static_cast<int32_t>(std::lrint(w * m_scale));
            h = static_cast<int32_t>(std::lrint(h * m_scale));
        }
        // An empty image leaves the bounds as they are instead of shrinking the surface to
        // nothing.
        if (w > 0 && h > 0)
            SetBounds(m_left, m_top, w, h);
    }
    // Raised on every size change of the image: nothing else would ever see it.
    if (OnBitmapResize)
        OnBitmapResize();
    InvalidateCache();
    // Called directly and not through NotifyChange, so a new image size repaints even while
    // updates are held.
    Invalidate();
}

void TZSurface::SetBitmap(const TBitmap32& value)
{
    InvalidateCache();
    Bitmap.Assign(value);
}

void TZSurface::SetOffsetHorz(float value)
{
    if (value == m_offsetHorz)
        return;
    InvalidateCache();
    m_offsetHorz = value;
    NotifyChange();
}

void TZSurface::SetOffsetVert(float value)
{
    if (value == m_offsetVert)
        return;
    InvalidateCache();
    m_offsetVert = value;
    NotifyChange();
}

void TZSurface::SetScale(float value)
{
    // The floor keeps zero and negative scales out. It is applied before the comparison, so
    // setting 0 twice stores 0.001 once and then changes nothing.
    value = std::max(value, 0.001f);
    if (value == m_scale)
        return;
    // The cache is dropped here as well because NotifyChange returns early while updates are held;
    // the next paint must still compute the new rectangle.
    InvalidateCache();
    m_scale = value;
    // Runs with the new scale in place, but before the repaint request and OnChange.
    ScaleChanged();
    NotifyChange();
}

void TZSurface::SetScaleMode(TScaleMode value)
{
    if (value == m_scaleMode)
        return;
    InvalidateCache();
    m_scaleMode = value;
    NotifyChange();
}

// Sizes the buffer to the viewport with some slack, so that dragging a window edge does not
// reallocate it at each step. The buffer may therefore be larger than the surface, and stages must
// take their limits from the surface size.
void TZSurface::FitBuffer()
{
    const TRect r = GetViewportRect();
    const int32_t w = std::max(r.Width(), 0), h = std::max(r.Height(), 0);
    if (w == Buffer.Width() && h == Buffer.Height())
        return;
    // A slack of -1 turns the reserve off: the buffer then has exactly the viewport's size.
    if (BufferSlack == -1) {
        Buffer.SetSize(w, h);
        BufferValid = false;
        return;
    }
    // With slack 40 and a current size of 200, a need of 210 grows the buffer to 250. It then
    // stays at 250 for needs from 210 to 250, and a need of 209 shrinks it to 209.
    auto fit = [this](int32_t current, int32_t needed) {
        if (needed > current)
            return needed + BufferSlack;
        if (needed < current - BufferSlack)
            return needed;
        return current;
    };
    const int32_t nw = fit(Buffer.Width(), w), nh = fit(Buffer.Height(), h);
    if (nw != Buffer.Width() || nh != Buffer.Height()) {
        Buffer.SetSize(nw, nh);
        BufferValid = false;
    }
}

void TZSurface::ComputeBitmapSize(int32_t& width, int32_t& height) const
{
    // Zeroed first, so an empty image or a surface without area yields 0 x 0, and the divisions
    // below never meet a zero.
    width = height = 0;
    if (Bitmap.Empty() || m_width == 0 || m_height == 0)
        return;
    const int32_t w = Bitmap.Width(), h = Bitmap.Height();
    switch (m_scaleMode) {
    case TScaleMode::smNormal:
        width = w, height = h;
        break;
    case TScaleMode::smStretch:
        width = m_width, height = m_height;
        break;
    case TScaleMode::smScale:
        width = static_cast<int32_t>(std::lrint(w * m_scale));
        height = static_cast<int32_t>(std::lrint(h * m_scale));
        break;
    // The smaller factor wins, so the whole image fits with its proportions kept. An image of 100
    // x 50 on a surface of 200 x 150 has the factors 2 and 3 and becomes 200 x 100.
    case TScaleMode::smResize: {
        const float fx = float(m_width) / float(w), fy = float(m_height) / float(h);
        if (fx >= fy)
            width = static_cast<int32_t>(std::lrint(w * fy)), height = m_height;
        else
            width = m_width, height = static_cast<int32_t>(std::lrint(h * fx));
        break;
    }
    }
}

TRect TZSurface::ComputeBitmapRect() const
{
    if (Bitmap.Empty())
        return {};
    int32_t w = 0, h = 0;
    ComputeBitmapSize(w, h);
    return { 0, 0, w, h };
}

void TZSurface::UpdateCache()
{
    if (CacheValid)
        return;
    BitmapRect = ComputeBitmapRect();
    const int32_t w = Bitmap.Width(), h = Bitmap.Height();
    // Both sizes serve as divisors below, and MulDiv answers a zero divisor with -1, which is no
    // scale.
    if (!BitmapRect.IsEmpty() && !Bitmap.Empty()) {
        const int32_t rw = BitmapRect.Width(), rh = BitmapRect.Height();
        // An image 100 wide shown 200 wide gets ScaleX 131072 (2.0) and RevScaleX 32768 (0.5).
        BitmapTransform = { MulDiv(rw, 65536, w), MulDiv(rh, 65536, h), BitmapRect.Left, BitmapRect.Top,
                            MulDiv(w, 65536, rw), MulDiv(h, 65536, rh) };
    } else {
        BitmapTransform = {};
    }
    CacheValid = true;
}

void TZSurface::RenderBuffer()
{
    // Must come before the stages: clearing, drawing and framing all read BitmapRect.
    UpdateCache();
    // The count is taken once: a stage that appends stages does not run them in this pass.
    const size_t count = PaintStages.size();
    // The second bound covers a stage handler that removes stages during the pass.
    for (size_t i = 0; i < count && i < PaintStages.size(); ++i) {
        // Copied, because a handler that adds a stage may move the vector's storage while this one
        // is running.
        const TPaintStage stage = PaintStages[i];
        if (stage.RunTime)
            RunStage(stage, static_cast<uint32_t>(i));
    }
    // Set last, so an Invalidate from inside a stage does not leave the buffer stale after the
    // pass.
    BufferValid = true;
}

void TZSurface::RunStage(const TPaintStage& stage, uint32_t index)
{
    switch (stage.Stage) {
    case PST_CUSTOM: Custom(Buffer, index); break;
    case PST_CLEAR_BUFFER: ClearBuffer(Buffer, index); break;
    case PST_CLEAR_BACKGND: ClearBackground(Buffer, index); break;
    case PST_DRAW_BITMAP: DrawBitmap(Buffer, index); break;
    case PST_DRAW_LAYERS: DrawLayers(Buffer, index); break;
    case PST_CONTROL_FRAME: ControlFrame(Buffer, index); break;
    case PST_BITMAP_FRAME: BitmapFrame(Buffer, index); break;
    default: break;
    }
}

void TZSurface::Custom(TBitmap32& buffer, uint32_t stageNum)
{
    if (OnPaintStage)
        OnPaintStage(buffer, stageNum);
}

void TZSurface::ClearBuffer(TBitmap32& buffer, uint32_t)
{
    buffer.Clear(Color32(Color));
}

void TZSurface::ClearBackground(TBitmap32& buffer, uint32_t)
{
    const TColor32 c = Color32(Color);
    // An image that is not opaque lets the background through, so everything under it must be
    // cleared too.
    if (Bitmap.Empty() || Bitmap.DrawMode != TDrawMode::dmOpaque) {
        buffer.Clear(c);
        return;
    }
    const TRect& r = BitmapRect;
    // Under an opaque image only the uncovered margin is filled. For an image of 160 x 150 on a
    // surface of 200 x 150 that is the right band from 160 to 200; the other three bands are
    // empty.
    if (r.Left > 0 || r.Right < m_width || r.Top > 0 || r.Bottom < m_height) {
        buffer.FillRect({ 0, 0, m_width, r.Top }, c);
        buffer.FillRect({ 0, r.Bottom, m_width, m_height }, c);
        buffer.FillRect({ 0, r.Top, r.Left, r.Bottom }, c);
        buffer.FillRect({ r.Right, r.Top, m_width, r.Bottom }, c);
    }
}

void TZSurface::DrawBitmap(TBitmap32& buffer, uint32_t)
{
    if (Bitmap.Empty() || BitmapRect.IsEmpty())
        return;
    buffer.StretchFrom(Bitmap, { 0, 0, Bitmap.Width(), Bitmap.Height() }, BitmapRect);
}

void TZSurface::DrawLayers(TBitmap32&, uint32_t)
{
}

void TZSurface::FocusRect(TBitmap32& buffer, const TRect& rect)
{
    // A dotted frame drawn by inverting every second pixel, as a focus rectangle is.
    auto flip = [&buffer](int32_t x, int32_t y) {
        // The XOR inverts the three colour channels and leaves the top byte alone; a second pass
        // over the same pixels restores them.
        if (x >= 0 && y >= 0 && x < buffer.Width() && y < buffer.Height())
            buffer.SetPixel(x, y, buffer.Pixel(x, y) ^ 0x00FFFFFFu);
    };
    if (rect.IsEmpty())
        return;
    for (int32_t x = rect.Left; x < rect.Right; x += 2) {
        flip(x, rect.Top);
        flip(x, rect.Bottom - 1);
    }
    // Starts below the top row and stops before the bottom one, since the corners belong to the
    // loop above and a second flip would undo them.
    for (int32_t y = rect.Top + 2; y < rect.Bottom - 1; y += 2) {
        flip(rect.Left, y);
        flip(rect.Right - 1, y);
    }
}

void TZSurface::ControlFrame(TBitmap32& buffer, uint32_t)
{
    FocusRect(buffer, { 0, 0, m_width, m_height });
}

void TZSurface::BitmapFrame(TBitmap32& buffer, uint32_t)
{
    FocusRect(buffer, BitmapRect);
}

void TZSurface::PaintWindow(cairo_t* cr)
{
    // Comes before the staleness test because a new buffer size makes the buffer stale.
    FitBuffer();
    if (!BufferValid)
        RenderBuffer();
    CopyBuffer(cr, GetViewportRect());
    // Drawn after the copy at each paint, so the overlay never becomes part of the buffer.
    PaintOverlay();
}

void TZSurface::CopyBuffer(cairo_t* cr, const TRect& r)
{
    PaintBitmap(cr, Buffer, r.Left, r.Top, r.Width(), r.Height());
}

void TZSurface::PaintOverlay()
{
    if (OnGDIOverlay)
        OnGDIOverlay();
}

void TZSurface::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    m_heldButtons |= ButtonBit(button);
    // Decided before OnMouseDown runs, so the handler can already ask Clicked() about this press.
    if (button == TMouseButton::mbLeft)
        m_clicked = m_enabled && (shift & ssDouble) == 0;
    if (OnMouseDown)
        OnMouseDown(button, shift, x, y, nullptr);
}

void TZSurface::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    ScreenCursor = Cursor;
    NativeSetCursor(Cursor);
    if (OnMouseMove)
        OnMouseMove(shift, x, y, nullptr);
}

void TZSurface::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // The capture ends with the last held button, whichever it was.
    m_heldButtons &= ~ButtonBit(button);
    if (OnMouseUp)
        OnMouseUp(button, shift, x, y, nullptr);
    // Cleared only after the handler, because TWyvButton::BUp asks Clicked() there to decide
    // whether to raise OnClick.
    if (button == TMouseButton::mbLeft)
        m_clicked = false;
}

void TZSurface::SetControlEnabled(bool enabled)
{
    m_enabled = enabled;
    // Disabling in the middle of a press ends its click for good; enabling again before the
    // release does not bring it back.
    if (!enabled)
        m_clicked = false;
}

void TZSurface::MouseDoubleClick(TMouseButton button)
{
    if (button == TMouseButton::mbLeft)
        m_clicked = false;
}

void TZSurface::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter();
}

void TZSurface::MouseLeave()
{
    // Held buttons and a pending click are left alone, so a press survives the pointer leaving;
    // TWyvButton::BExit relies on that to keep showing the pressed picture.
    ScreenCursor.clear();
    NativeSetCursor({});
    if (OnMouseLeave)
        OnMouseLeave();
}

}
