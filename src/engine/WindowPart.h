#pragma once
// What an element may do to the main window it stands on. The elements reach the window
// only through this, so that their files do not depend on the window's own header; a main
// window without a display has none (TWXFabrikor::WindowPart is null).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace fab {

class TDesktop;
class TFavoritesPane;
class TSettingsStore;
class TWyvForm;
struct TScriptCall;
struct TScriptResult;

class TWindowPart {
public:
    // The window's place and size, and its growth: its size minus that of the main dialog's
    // skin bitmap (none while no bitmap is named).
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetBounds(int left, int top, int width, int height) = 0;
    virtual std::pair<int, int> Growth() const = 0;

    // The skinned window, its GTK window, and the container in which the window's controls
    // stand at their own positions.
    virtual TWyvForm& Form() const = 0;
    virtual GtkWindow* Window() const = 0;
    virtual GtkWidget* ClientArea() const = 0;

    // The Main Dialog's keys and commands.
    virtual void Close() = 0;
    virtual bool IsScreenSaver() const = 0;
    virtual void SetPositionDefault() = 0;
    virtual void SetPositionScreenCenter() = 0;
    virtual bool IsMaximized() const = 0;
    virtual void Maximize() = 0;
    virtual void Restore() = 0;
    virtual void Minimize() = 0;
    virtual void BeginMoveDrag() = 0;
    virtual void BeginResizeDrag() = 0;
    virtual void UpdateNow() = 0;
    virtual void SetSkinTransparentColor(int32_t color) = 0;

    // The web panel and the favourites pane beside the main web view.
    virtual void SetWebPanelBounds(int left, int top, int width, int height) = 0;
    virtual void SetWebPanelVisible(bool visible) = 0;
    virtual int FavoritesWidth() const = 0;
    virtual void SetFavoritesWidths(int list, int splitter) = 0;

    // What the window holds for its elements.
    virtual TDesktop& Desktop() const = 0;
    virtual TFavoritesPane& Favorites() const = 0;
    virtual TSettingsStore& Settings() const = 0;
    virtual std::optional<std::string> RunOpenDialog() = 0;
    // A page's window.external call, from any web view of this window.
    virtual TScriptResult HandleExternalCall(const TScriptCall& call) = 0;
    // True only while the show handler starts the first navigations.
    virtual bool InInitialNavigation() const = 0;

protected:
    ~TWindowPart() = default;
};

}
