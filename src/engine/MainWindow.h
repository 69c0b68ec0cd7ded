#pragma once
// The main window: the engine part (elements, name tables, variables) with its skinned
// top-level window, the web panel that holds the main web view beside the favourites pane,
// the start and exit sounds and the open dialog. Its code stands in one file per concern:
// MainWindow.cpp (construction and reading), MainWindowShow.cpp (show and close),
// MainWindowLayout.cpp (layout and placement), MainWindowDrag.cpp (dragging by the skin),
// MainWindowMinMax.cpp (maximize and minimize), MainWindowSounds.cpp (sounds) and
// MainWindowEvents.cpp (the main web view's events); MainWindowX11.cpp asks the window
// manager what it supports.
#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "engine/WindowPart.h"
#include "platform/GObjectPtr.h"
#include "platform/WebBrowser.h"
#include "skinwin/UWyvForm.h"
#include "skinwin/WavePlay.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fab {

class TDesktop;
class TFavoritesPane;
class TSettingsStore;
class TSplitter;

// The background form of screen-saver mode, made by the main routine.
class TBackground {
public:
    virtual ~TBackground() = default;
    virtual bool IsVisible() const = 0;
    // Covers the screen in the colour behind every other window.
    virtual void ShowBehind(int32_t color) = 0;
};

// What a main window is made with; the main routine gives the program's own values, tests
// give doubles.
struct TMainWindowOptions {
    // The command-line arguments after the program's name.
    std::vector<std::string> Arguments;
    // The executable's file name: the window title and screen-saver mode come from it.
    std::string ExecutableName;
    // Makes the element objects; the plain elements when empty.
    std::unique_ptr<TElementFactory> Factory;
    // The desktop the commands start programs and clients on; the real one when empty.
    std::shared_ptr<TDesktop> Desktop;
    // The program's settings; those of TSettingsStore::ForProgram when empty.
    std::unique_ptr<TSettingsStore> Settings;
    // Makes the main web view's browser; WebKit when empty.
    std::function<std::unique_ptr<TWebBrowser>(const TSettingsStore* settings)> MakeBrowser;
    // The open dialog of the command "Open"; the platform's when empty.
    std::function<std::optional<std::string>(GtkWindow* parent)> OpenDialog;
};

class TWXMainWindow : public TWXFabrikor, public TWindowPart {
public:
    // Builds the window and its web view, then reads BaseDir + "Config.WYV" and creates
    // every element. Throws when the description cannot be read.
    explicit TWXMainWindow(TMainWindowOptions options);
    ~TWXMainWindow() override;

    // Main windows constructed so far in this process; never decreases.
    static int InstanceCount;
    // The first main window (the one page scripts act on) while it exists; else null.
    static TWXMainWindow* First();

    // Shows the window, which runs the show handler.
    void Show();
    // Closes the window as the user would: the close handler, then the end of the
    // application for its main form, else the window only hides.
    void Close() override;
    bool IsVisible() const;

    // The handlers of the window's own events; each runs inside one guard that drops errors.
    void FormShow();
    void FormClose();
    void FormResize();
    void WMMove();

    bool IsScreenSaver() const override;
    void ShowBackground(int32_t color);

    // The skinned window itself: the parent of image buttons, its skin image `Graphic`
    // that the Main Dialog's keys and the states set, its shape and region.
    TWyvForm& Form() const override { return *m_form; }

    // The start sound plays asynchronously, the exit sound to its end.
    TPlayerWave StartSound;
    TPlayerWave EndSound;

    // Window operations of the Main Dialog's keys and commands.
    int Left() const override { return m_form->Left(); }
    int Top() const override { return m_form->Top(); }
    int Width() const override { return m_form->Width(); }
    int Height() const override { return m_form->Height(); }
    void SetBounds(int left, int top, int width, int height) override;
    void SetSize(int width, int height);
    // "Default" lets the platform place the window; "Screencenter" centres it when shown.
    void SetPositionDefault() override;
    void SetPositionScreenCenter() override;
    bool IsMaximized() const override;
    void Maximize() override;
    void Restore() override;
    void Minimize() override;
    void SetStayOnTop(bool on);
    bool StaysOnTop() const { return m_stayOnTop; }
    // Hands a drag to the platform's move or size loop; only while a mouse button is down.
    void BeginMoveDrag() override;
    void BeginResizeDrag() override;
    // Paints what is pending at once.
    void UpdateNow() override;
    // The transparent colour of the window's skin image.
    void SetSkinTransparentColor(int32_t color) override;

    // The web panel and the favourites pane beside the browser.
    void SetWebPanelBounds(int left, int top, int width, int height) override;
    GdkRectangle WebPanelBounds() const { return m_panel; }
    void SetWebPanelVisible(bool visible) override;
    bool WebPanelVisible() const;
    int FavoritesWidth() const override { return m_favoritesWidth; }
    int SplitterWidth() const { return m_splitterWidth; }
    void SetFavoritesWidths(int list, int splitter) override;
    // The list's width alone, as a drag of the splitter gives it.
    void SetFavoritesListWidth(int list);
    GtkWidget* SplitterWidget() const;
    // The size of a skin image as the image cache gives it (its fallback for a missing file).
    std::pair<int, int> SkinImageSize(const std::string& fileName) const;
    // The growth of the window: its size minus that of the main dialog's skin bitmap; none
    // while no bitmap is named.
    std::pair<int, int> Growth() const override;

    // A page's window.external.WX2Command or WX2GetValue, from the main web view or any
    // secondary web view of this window.
    TScriptResult HandleExternalCall(const TScriptCall& call) override;

    TWebBrowser& Web() const { return *m_web; }
    TDesktop& Desktop() const override { return *m_desktop; }
    TFavoritesPane& Favorites() const override { return *m_favorites; }
    TSettingsStore& Settings() const override { return *m_settings; }
    GtkWindow* Window() const override { return m_form->Window(); }
    // The container in which the window's controls stand at their own positions: the
    // form's client, so that the web panel and the image buttons share one stacking order.
    GtkWidget* ClientArea() const override { return GTK_WIDGET(m_form->Client()); }
    // Runs the open dialog; the chosen file, or nothing.
    std::optional<std::string> RunOpenDialog() override;

    // Told when the application should end: the main routine quits its loop.
    std::function<void()> OnTerminate;
    // True for the application's main form: closing it ends the application.
    bool IsMainForm = true;
    // On only while the show handler starts the first navigations.
    bool InitialNavigation = false;
    bool InInitialNavigation() const override { return InitialNavigation; }
    // The background form; not owned, may be null.
    TBackground* Background = nullptr;

private:
    // Everything of the constructor after the browser and the pane exist.
    void Construct();
    // Frees the window after the browser and the pane have taken their widgets back; runs
    // also when the constructor fails.
    void Teardown();
    void BuildWindow();
    void BuildWebPanel();
    void ConnectWindowSignals();
    // The browser's events go to the main window's handlers here, in one place.
    void WireBrowserEvents();
    void UnwireBrowserEvents();
    // The browser's events (MainWindowEvents.cpp).
    void WebBeforeNavigate2(TBeforeNavigate& args);
    void WebTitleChange(const std::string& title);
    void WebStatusTextChange(const std::string& text);
    void WebCommandStateChange(int command, bool enable);
    void WebNewWindow2(TNewWindow& args);
    void WebToolBar(bool visible);
    void WebFullScreen(bool on);
    void WebWindowSetWidth(int width);
    void WebWindowSetHeight(int height);
    void WebNavigateComplete2(const std::string& url);
    void WebDocumentComplete(const std::string& url);
    void WebCloseQuery();
    // "Allow": a further main window, shown, whose browser takes a page's new window.
    TWebBrowser* OpenFurtherWindow();
    // A further window has closed: it is freed once the events that closed it are over.
    void FurtherWindowClosed();
    void FreeClosedWindows();
    void PreScanUserAgent();
    void PlayStartSound();
    void PlayExitSound();
    void WireSurfaceEvents();
    void FirstNavigations();
    void FirstMainWebNavigation();
    void RelayoutPanels();
    void KeepWebPanelAnchored();
    // The drawing surface's OnMouseDown: the left button on the skin itself drags the window.
    void StartMoveItemLayer(TMouseButton button);
    // The button event a drag starts from: the one being handled, else the last press on
    // the window while its button is still down.
    std::optional<GdkEventButton> DragEvent() const;
    void ToggleFallbackMaximize(bool maximize);
    // Restores the windows that Minimize took with this one.
    void WindowStateChanged(const GdkEventWindowState& event);
    // Gives the window its bounds, keeping the maximized mark as it is.
    void PlaceWindow(int left, int top, int width, int height);
    void CenterOnScreen();
    bool WindowManagerMaximizes() const;

    static void on_window_show(GtkWidget* widget, gpointer self);
    static gboolean on_window_delete_event(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_window_configure_event(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
    static gboolean on_window_event(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_idle_free_closed_windows(gpointer self);

    TMainWindowOptions m_options;
    std::unique_ptr<TSettingsStore> m_settings;
    std::shared_ptr<TDesktop> m_desktop;
    std::unique_ptr<TWebBrowser> m_web;
    std::unique_ptr<TFavoritesPane> m_favorites;
    std::unique_ptr<TWyvForm> m_form;
    GtkWidget* m_webPanel = nullptr;
    std::unique_ptr<TSplitter> m_splitter;
    std::vector<gulong> m_handlers;
    // Where the window stood at its last move, to tell moves from resizes.
    GdkPoint m_position{0, 0};
    GdkRectangle m_panel{0, 0, 0, 0};
    // The panel's distances to the right and bottom edges, kept as the window resizes.
    int m_panelRightMargin = 0;
    int m_panelBottomMargin = 0;
    int m_favoritesWidth = 0;
    int m_splitterWidth = 0;
    bool m_maximized = false;
    bool m_stayOnTop = false;
    // "Screencenter": the show handler centres the window at its design size.
    bool m_centerWhenShown = false;
    GdkRectangle m_normalBounds{0, 0, 0, 0};
    std::optional<GdkEventButton> m_lastPress;
    // The other windows of the program that Minimize took with this one.
    std::vector<GObjectPtr<GtkWidget>> m_minimized;
    // The windows opened for pages' new windows, of this window and of every further one;
    // each is freed soon after it closes.
    std::vector<std::unique_ptr<TWXMainWindow>> m_further;
    // For a further window: the window that holds it, told when it closes.
    TWXMainWindow* m_owner = nullptr;
    bool m_closed = false;
    guint m_freeSource = 0;
    // On for a further window: its main web view awaits the page that asked for it.
    bool m_takesNewPage = false;
};

// Whether the window manager of the widget's screen supports an extended hint; true off X11.
bool WindowManagerSupports(GtkWidget* widget, const char* hint);

// The executable's file name without its extension: everything from the last "." is cut.
std::string TitleFromExecutable(const std::string& fileName);
// True when the upper-cased extension of the file name is ".SCR".
bool IsScreenSaverName(const std::string& fileName);
// True for a first argument that ends a screen saver at once: "/p" or "/c", lower case.
bool EndsScreenSaver(const std::vector<std::string>& arguments);
// The last "UserAgent" value of the description's lines, the first line included.
std::optional<std::string> FindUserAgent(const TLines& lines);

}
