#pragma once
// The behaviour that the two drawing surfaces share: the surface image, the back buffer it is
// rendered into through the paint stages, the placement of the image, the staleness flags and
// the mouse events. TNativeSurface puts it on a GTK widget: a top-level one in TZForm, a
// child in TZFrame.
//
// The paint path the program uses: PaintWindow fits the buffer, runs RenderBuffer when the
// buffer is stale (the run-time default stages ClearBackground and DrawBitmap; no layer is ever
// added), then CopyBuffer puts it on the window. Start there when a paint looks wrong.
#include <cairo.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "skinwin/Bitmap32.h"
#include "skinwin/Colors.h"

namespace fab {

// The program sets smNormal and smStretch; smScale and smResize are only kept.
enum class TScaleMode { smNormal, smStretch, smScale, smResize };
enum class TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = uint32_t;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64;

// Nothing ever adds a layer, so every layer argument is null.
struct TCustomLayer;

struct TPaintStage {
    // Kept: nothing reads it at run time.
    bool DsgnTime = false;
    bool RunTime = true;
    uint32_t Stage = 0;
    uint32_t Parameter = 0;
};

// Stage codes. The default stages use PST_CLEAR_BACKGND, PST_CONTROL_FRAME, PST_DRAW_BITMAP,
// PST_BITMAP_FRAME and PST_DRAW_LAYERS (which draws nothing: there are no layers); nothing in the
// program adds a PST_CUSTOM or PST_CLEAR_BUFFER stage.
constexpr uint32_t PST_CUSTOM = 1, PST_CLEAR_BUFFER = 2, PST_CLEAR_BACKGND = 3, PST_DRAW_BITMAP = 4,
                   PST_DRAW_LAYERS = 5, PST_CONTROL_FRAME = 6, PST_BITMAP_FRAME = 7;

// 16.16 fixed-point transform between image and surface coordinates.
struct TBitmapTransform {
    int32_t ScaleX = 65536, ScaleY = 65536, ShiftX = 0, ShiftY = 0, RevScaleX = 65536, RevScaleY = 65536;
    bool operator==(const TBitmapTransform&) const = default;
};

using TNotifyEvent = std::function<void()>;
using TImgMouseEvent = std::function<void(TMouseButton, TShiftState, int32_t x, int32_t y, TCustomLayer* layer)>;
using TImgMouseMoveEvent = std::function<void(TShiftState, int32_t x, int32_t y, TCustomLayer* layer)>;
using TPaintStageEvent = std::function<void(TBitmap32& buffer, uint32_t stageNum)>;

// The application-wide screen cursor: a cursor name, empty for the default cursor.
extern std::string ScreenCursor;

class TZSurface {
public:
    TZSurface(const TZSurface&) = delete;
    TZSurface& operator=(const TZSurface&) = delete;
    virtual ~TZSurface() = default;

    // --- The paint path the program uses, and the state it reads ---

    // The back buffer; its own change notifications stay held for its whole life.
    TBitmap32 Buffer;
    bool BufferValid = false;
    TBitmap32 Bitmap;
    // Holds the default stages; nothing in the program adds another.
    std::vector<TPaintStage> PaintStages;
    int32_t UpdateCount = 0;
    TRect BitmapRect;
    TBitmapTransform BitmapTransform;
    bool CacheValid = false;
    TColor Color = clBtnFace;
    // A cursor name ("pointer", "crosshair", ...); empty is the default cursor.
    std::string Cursor;

    TNotifyEvent OnChange, OnMouseEnter, OnMouseLeave, OnResize;
    TImgMouseEvent OnMouseDown, OnMouseUp;
    TImgMouseMoveEvent OnMouseMove;

    void SetBitmap(const TBitmap32& value);
    TScaleMode ScaleMode() const { return m_scaleMode; }
    void SetScaleMode(TScaleMode value);

    int32_t Left() const { return m_left; }
    int32_t Top() const { return m_top; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    bool Enabled() const { return m_enabled; }
    // Moves and sizes the surface; a new size runs Resize at once.
    virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);

    virtual void Invalidate();
    void InvalidateCache() { CacheValid = false; }
    virtual void BeginUpdate() { ++UpdateCount; }
    virtual void EndUpdate() { --UpdateCount; }
    virtual void NotifyChange();

    // Paints the window: renders the buffer when stale, then copies it.
    void PaintWindow(cairo_t* cr);
    virtual void RenderBuffer();
    virtual void PaintOverlay();
    virtual TRect GetViewportRect() const { return { 0, 0, m_width, m_height }; }
    void FitBuffer();
    void UpdateCache();
    virtual void ComputeBitmapSize(int32_t& width, int32_t& height) const;
    virtual TRect ComputeBitmapRect() const;
    virtual void AddDefaultStages();

    // Mouse input in surface coordinates, as the native window reports it.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void MouseMove(TShiftState shift, int32_t x, int32_t y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void MouseEnter();
    virtual void MouseLeave();
    // The window system has named the press just reported the second of a double click,
    // which makes it no click.
    void MouseDoubleClick(TMouseButton button);
    // The surface holds the mouse from a press until the last button held is released.
    bool MouseCaptured() const { return m_heldButtons != 0; }
    bool ButtonHeld(TMouseButton button) const { return (m_heldButtons & ButtonBit(button)) != 0; }
    // A left press on the surface that may still end in a click: set by a left press on the
    // enabled surface that is not the second of a double click, ended by the left release,
    // whatever the other buttons do meanwhile. OnMouseUp of that release still sees it.
    bool Clicked() const { return m_clicked; }

    // --- Kept because the drawing surface is specified with them; nothing in the program
    // --- outside this surface sets or calls them (only tests do) ---

    int32_t BufferSlack = 40;
    bool AutoSize = false;
    TNotifyEvent OnGDIOverlay, OnBitmapResize, OnInitStages;
    TPaintStageEvent OnPaintStage;

    float OffsetHorz() const { return m_offsetHorz; }
    float OffsetVert() const { return m_offsetVert; }
    float Scale() const { return m_scale; }
    void SetOffsetHorz(float value);
    void SetOffsetVert(float value);
    void SetScale(float value);
    TPaintStage& AddStage();

protected:
    TZSurface();
    // Called by the native window once its size has changed.
    virtual void Resize();
    virtual void BitmapSizeChanged();
    virtual void FireInitStages();
    virtual void ScaleChanged() { }
    // The window keeps its events while disabled, so that a press on a disabled button does
    // nothing instead of reaching the window below it; such a press never clicks.
    void SetControlEnabled(bool enabled);
    // Runs the platform's loading step: the derived constructor calls it when it is done.
    void Loaded();
    // Copies the buffer to the window; a form may leave a hole.
    virtual void CopyBuffer(cairo_t* cr, const TRect& viewport);

    // The stages. The program runs ClearBackground, DrawBitmap and DrawLayers (which draws
    // nothing); the two frame stages are off at run time, Custom and ClearBuffer are never added.
    virtual void BitmapFrame(TBitmap32& buffer, uint32_t stageNum);
    virtual void ClearBackground(TBitmap32& buffer, uint32_t stageNum);
    virtual void ClearBuffer(TBitmap32& buffer, uint32_t stageNum);
    virtual void ControlFrame(TBitmap32& buffer, uint32_t stageNum);
    virtual void Custom(TBitmap32& buffer, uint32_t stageNum);
    virtual void DrawBitmap(TBitmap32& buffer, uint32_t stageNum);
    virtual void DrawLayers(TBitmap32& buffer, uint32_t stageNum);

    // What the native window does.
    virtual void NativeInvalidate() = 0;
    virtual void NativeSetBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    virtual void NativeSetCursor(const std::string& name) = 0;
    // Records a size the window system gave the window, running Resize when it is new.
    void NativeSized(int32_t left, int32_t top, int32_t width, int32_t height);

private:
    static uint32_t ButtonBit(TMouseButton b) { return 1u << static_cast<unsigned>(b); }
    void RunStage(const TPaintStage& stage, uint32_t index);
    void FocusRect(TBitmap32& buffer, const TRect& rect);

    int32_t m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    float m_offsetHorz = 0, m_offsetVert = 0, m_scale = 1.0f;
    TScaleMode m_scaleMode = TScaleMode::smNormal;
    uint32_t m_heldButtons = 0;
    bool m_clicked = false;
    bool m_enabled = true;
};

// Win32 MulDiv: a * b / c rounded half away from zero; -1 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

}
