#include "engine/MainWindow.h"

#include "engine/Elements.h"
#include "engine/GlobalVars.h"
#include "engine/TextCuts.h"
#include "platform/CallbackGuard.h"
#include "platform/Favorites.h"
#include "platform/FileResolver.h"
#include "platform/Monitor.h"
#include "platform/PointerState.h"
#include "platform/ProcessFolders.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/Splitter.h"
#include "platform/SystemDialogs.h"
#include "platform/WebKitBrowser.h"
#include "platform/WebBrowser.h"
#include "skinwin/KUtilities.h"

#include <algorithm>
#include <cctype>

namespace fab {

int TWXMainWindow::InstanceCount = 0;

namespace {
TWXMainWindow* g_firstMainWindow = nullptr;
}

TWXMainWindow* TWXMainWindow::First()
{
    return g_firstMainWindow;
}

namespace {

constexpr const char* NoSound = "<NoSound>";

std::string FileNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Plays a sound named as written, else found in the base folder, where the wave name then
// takes the folder; "<NoSound>" and a sound found nowhere are skipped.
void PlayNamedWave(TPlayerWave& wave)
{
    const std::string name = wave.WaveName;
    if (name == NoSound || name.empty())
        return;
    if (FileExistsResolved(name)) {
        wave.Play();
    } else if (FileExistsResolved(BaseDir + name)) {
        wave.WaveName = BaseDir + name;
        wave.Play();
    }
}

}

std::string TitleFromExecutable(const std::string& fileName)
{
    const std::string name = FileNameOf(fileName);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool IsScreenSaverName(const std::string& fileName)
{
    const std::string name = FileNameOf(fileName);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension == ".SCR";
}

bool EndsScreenSaver(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return false;
    const std::string head = arguments.front().substr(0, 2);
    return head == "/p" || head == "/c";
}

std::optional<std::string> FindUserAgent(const TLines& lines)
{
    std::optional<std::string> agent;
    for (const auto& line : lines) {
        if (NameOf(line) == "UserAgent")
            agent = ValueOf(line);
    }
    return agent;
}

TWXMainWindow* MainWindowOf(TWXFabrikor& main)
{
    return dynamic_cast<TWXMainWindow*>(&main);
}

TWXMainWindow::TWXMainWindow(TMainWindowOptions options)
    : TWXFabrikor(std::move(options.Factory))
    , m_options(std::move(options))
{
    m_settings = std::make_unique<TSettingsStore>(TSettingsStore::ForProgram());
    m_desktop = m_options.Desktop ? m_options.Desktop : std::make_shared<TShellDesktop>();
    m_web = m_options.MakeBrowser ? m_options.MakeBrowser(m_settings.get())
                                  : std::make_unique<WebKitBrowser>(m_settings.get());
    m_favorites = std::make_unique<TFavoritesPane>();
    m_favorites->Browser = m_web.get();
    StartSound.Async = true;
    EndSound.Async = false;
    try {
        Construct();
        if (!g_firstMainWindow)
            g_firstMainWindow = this;
    } catch (...) {
        Teardown();
        throw;
    }
}

void TWXMainWindow::Construct()
{
    BuildWindow();
    // The pre-scan runs while the window is being made, before it counts.
    const std::string title = TitleFromExecutable(m_options.ExecutableName);
    if (InstanceCount == 0) {
        PreScanUserAgent();
        g_set_application_name(title.c_str());
    }
    gtk_window_set_title(Window(), title.c_str());
    ++InstanceCount;
    MainWeb->Browser = m_web.get();
    // Every image the "Bitmaps" block names is decoded now, so that states find it cached.
    Bitmaps->Preload = [](const std::string& fileName) { MediaList().GetBitmap(fileName); };
    WireBrowserEvents();
    WireSurfaceEvents();
    ConnectWindowSignals();
    LoadProject(BaseDir + "Config.WYV");
    if (MainDialog->AlwaysOnTop)
        SetStayOnTop(true);
}

TWXMainWindow::~TWXMainWindow()
{
    Teardown();
}

void TWXMainWindow::Teardown()
{
    if (g_firstMainWindow == this)
        g_firstMainWindow = nullptr;
    m_minimized.clear();
    // The further windows' browsers stand on this one's: they go first.
    m_further.clear();
    // No event of the browser may reach an element once they are gone.
    UnwireBrowserEvents();
    MainWeb->Browser = nullptr;
    m_favorites->Browser = nullptr;
    // The elements' controls sit on the window: they go first, as a form frees its
    // components before itself.
    FreeElements();
    if (!m_form)
        return;
    for (gulong handler : m_handlers)
        g_signal_handler_disconnect(m_form->Widget(), handler);
    m_handlers.clear();
    m_form->OnMouseDown = nullptr;
    m_form->OnResize = nullptr;
    // The pane and the browser own their widgets and free them themselves, so they leave
    // the panel before the window destroys what it holds.
    if (m_webPanel) {
        gtk_container_remove(GTK_CONTAINER(m_webPanel), m_favorites->Widget());
        gtk_container_remove(GTK_CONTAINER(m_webPanel), m_web->Widget());
    }
    m_form.reset();
}

void TWXMainWindow::BuildWindow()
{
    m_form = std::make_unique<TWyvForm>();
    WindowWidget = m_form->Widget();
    m_position = GdkPoint{m_form->Left(), m_form->Top()};
    gtk_widget_add_events(WindowWidget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_STRUCTURE_MASK);
    BuildWebPanel();
    SetWebPanelBounds(0, 0, Width(), Height());
}

void TWXMainWindow::WireSurfaceEvents()
{
    m_form->OnMouseDown = [this](TMouseButton button, TShiftState, int32_t, int32_t, TCustomLayer*) {
        Guarded([&] { StartMoveItemLayer(button); });
    };
    m_form->OnResize = [this] { Guarded([&] { FormResize(); }); };
}

void TWXMainWindow::BuildWebPanel()
{
    m_webPanel = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_pack_start(GTK_BOX(m_webPanel), m_favorites->Widget(), FALSE, FALSE, 0);
    m_splitter = std::make_unique<TSplitter>();
    m_splitter->PaneWidth = [this] { return m_favoritesWidth; };
    // The page keeps what is left of the panel.
    m_splitter->MaxPaneWidth = [this] { return m_panel.width - m_splitterWidth; };
    m_splitter->OnResize = [this](int width) { SetFavoritesListWidth(width); };
    gtk_box_pack_start(GTK_BOX(m_webPanel), m_splitter->Widget(), FALSE, FALSE, 0);
    WebWidget = m_web->Widget();
    gtk_box_pack_start(GTK_BOX(m_webPanel), WebWidget, TRUE, TRUE, 0);
    gtk_widget_show(WebWidget);
    gtk_fixed_put(m_form->Client(), m_webPanel, 0, 0);
    gtk_widget_show(m_webPanel);
    SetFavoritesWidths(0, 0);
}

void TWXMainWindow::ConnectWindowSignals()
{
    GtkWidget* window = m_form->Widget();
    m_handlers.push_back(g_signal_connect(window, "show", G_CALLBACK(on_window_show), this));
    m_handlers.push_back(g_signal_connect(window, "delete-event", G_CALLBACK(on_window_delete_event), this));
    m_handlers.push_back(g_signal_connect(window, "configure-event", G_CALLBACK(on_window_configure_event), this));
    m_handlers.push_back(g_signal_connect(window, "event", G_CALLBACK(on_window_event), this));
}

void TWXMainWindow::PreScanUserAgent()
{
    TLines lines = ReadDescriptionFile(BaseDir + "Config.WYV");
    if (auto agent = FindUserAgent(lines))
        m_web->SetUserAgent(*agent);
}

void TWXMainWindow::Show()
{
    m_form->Show();
}

bool TWXMainWindow::IsVisible() const
{
    return m_form->Visible();
}

void TWXMainWindow::Close()
{
    FormClose();
    if (IsMainForm) {
        if (OnTerminate)
            OnTerminate();
        return;
    }
    m_form->Hide();
}

bool TWXMainWindow::IsScreenSaver() const
{
    return IsScreenSaverName(m_options.ExecutableName);
}

void TWXMainWindow::ShowBackground(int32_t color)
{
    if (Background && !Background->IsVisible())
        Background->ShowBehind(color);
}

void TWXMainWindow::FormShow()
{
    if (IsScreenSaver()) {
        if (EndsScreenSaver(m_options.Arguments)) {
            if (OnTerminate)
                OnTerminate();
            return;
        }
        ShowBackground(MainDialog->BGColor);
    }
    gtk_window_set_decorated(Window(), FALSE);
    ZOrderer.Apply();
    StartSound.WaveName = MainDialog->StartSound;
    EndSound.WaveName = MainDialog->ExitSound;
    PlayStartSound();
    SetSize(MainDialog->Width, MainDialog->Height);
    if (m_centerWhenShown)
        CenterOnScreen();
    SetState(MainDialog->NormalState);
    InitialNavigation = true;
    FirstNavigations();
    InitialNavigation = false;
    m_form->Graphic->SetNineSlice(true);
    if (MainDialog->Position == "Maximized")
        Maximize();
}

void TWXMainWindow::FirstNavigations()
{
    // A further window's browser loads the page that asked for the window; a start page
    // loaded now would replace it.
    if (!m_takesNewPage)
        FirstMainWebNavigation();
    m_takesNewPage = false;
    for (const auto& [name, element] : Elements.Entries()) {
        auto* toolWeb = dynamic_cast<TXToolWeb*>(element);
        if (!toolWeb)
            continue;
        const std::string start = toolWeb->GetStartPage();
        if (!TrimControls(start).empty())
            toolWeb->FirstNavigate(start);
    }
}

void TWXMainWindow::FirstMainWebNavigation()
{
    TNavigateOptions initial;
    initial.Initial = true;
    if (!m_options.Arguments.empty() && !IsScreenSaver()) {
        m_web->Navigate(m_options.Arguments.front(), initial);
    } else {
        const std::string start = MainWeb->GetStartPage();
        if (!TrimControls(start).empty())
            m_web->Navigate(start, initial);
        else
            m_web->GoHome();
    }
}

void TWXMainWindow::PlayStartSound()
{
    PlayNamedWave(StartSound);
}

void TWXMainWindow::PlayExitSound()
{
    // The exit sound is synchronous: closing waits until it has ended.
    PlayNamedWave(EndSound);
}

void TWXMainWindow::FormClose()
{
    for (const auto& [name, element] : Elements.Entries()) {
        auto* edit = dynamic_cast<TXEdit*>(element);
        if (edit && edit->Style == "Registry Buffered")
            edit->SaveToRegistry();
    }
    PlayExitSound();
}

void TWXMainWindow::FormResize()
{
    KeepWebPanelAnchored();
    RelayoutPanels();
}

void TWXMainWindow::WMMove()
{
    RelayoutPanels();
}

void TWXMainWindow::RelayoutPanels()
{
    for (const auto& [name, element] : Elements.Entries()) {
        auto* panel = dynamic_cast<TXPanel*>(element);
        if (panel && (panel->Style == "Relative" || panel->Style == "Menu"))
            panel->Relayout();
    }
}

void TWXMainWindow::SetBounds(int left, int top, int width, int height)
{
    // A window given bounds of its own no longer covers the screen as a maximized one.
    m_maximized = false;
    PlaceWindow(left, top, width, height);
}

void TWXMainWindow::PlaceWindow(int left, int top, int width, int height)
{
    // A new size reaches FormResize through the surface's OnResize.
    m_form->SetBounds(left, top, std::max(width, 1), std::max(height, 1));
    m_position = GdkPoint{left, top};
    WMMove();
}

void TWXMainWindow::SetSize(int width, int height)
{
    m_maximized = false;
    if (gtk_widget_get_realized(m_form->Widget())) {
        // The window stays where the window system put it.
        gint x = 0, y = 0;
        gtk_window_get_position(Window(), &x, &y);
        m_form->SetBounds(x, y, std::max(width, 1), std::max(height, 1));
        return;
    }
    m_form->SetBounds(Left(), Top(), std::max(width, 1), std::max(height, 1));
}

void TWXMainWindow::SetPositionDefault()
{
    m_centerWhenShown = false;
    gtk_window_set_position(Window(), GTK_WIN_POS_NONE);
}

void TWXMainWindow::SetPositionScreenCenter()
{
    // The skinned window places itself, so GTK's own centring would be overruled by its
    // next move: the show handler centres it once it has its design size.
    m_centerWhenShown = true;
}

void TWXMainWindow::CenterOnScreen()
{
    const auto area = PrimaryMonitorArea(m_form->Widget());
    if (area)
        SetBounds(area->x + (area->width - Width()) / 2, area->y + (area->height - Height()) / 2, Width(), Height());
}

bool TWXMainWindow::WindowManagerMaximizes() const
{
    return WindowManagerSupports(m_form->Widget(), "_NET_WM_STATE_MAXIMIZED_VERT");
}

bool TWXMainWindow::IsMaximized() const
{
    return WindowManagerMaximizes() ? gtk_window_is_maximized(Window()) : m_maximized;
}

void TWXMainWindow::Maximize()
{
    if (WindowManagerMaximizes())
        gtk_window_maximize(Window());
    else
        ToggleFallbackMaximize(true);
}

void TWXMainWindow::Restore()
{
    if (WindowManagerMaximizes())
        gtk_window_unmaximize(Window());
    else
        ToggleFallbackMaximize(false);
}

void TWXMainWindow::ToggleFallbackMaximize(bool maximize)
{
    // Without a window manager nobody answers the maximize request: the window then
    // covers the monitor's work area itself and remembers where it stood.
    if (maximize == m_maximized)
        return;
    if (maximize) {
        const auto area = PrimaryMonitorArea(m_form->Widget(), true);
        if (!area)
            return;
        m_normalBounds = GdkRectangle{Left(), Top(), Width(), Height()};
        PlaceWindow(area->x, area->y, area->width, area->height);
        m_maximized = true;
        return;
    }
    m_maximized = false;
    PlaceWindow(m_normalBounds.x, m_normalBounds.y, m_normalBounds.width, m_normalBounds.height);
}

void TWXMainWindow::Minimize()
{
    // The whole program goes: every window it shows, panels and further windows included.
    // They come back together when this window is restored.
    m_minimized.clear();
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next) {
        GtkWindow* window = GTK_WINDOW(l->data);
        if (window == Window() || !gtk_widget_get_visible(GTK_WIDGET(window))
            || gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL)
            continue;
        m_minimized.push_back(GObjectPtr<GtkWidget>::ref(GTK_WIDGET(window)));
    }
    g_list_free(windows);
    for (const auto& window : m_minimized)
        gtk_window_iconify(GTK_WINDOW(window.get()));
    gtk_window_iconify(Window());
}

void TWXMainWindow::WindowStateChanged(const GdkEventWindowState& event)
{
    const bool restored = (event.changed_mask & GDK_WINDOW_STATE_ICONIFIED)
        && !(event.new_window_state & GDK_WINDOW_STATE_ICONIFIED);
    if (!restored)
        return;
    const auto windows = std::move(m_minimized);
    m_minimized.clear();
    for (const auto& window : windows)
        gtk_window_deiconify(GTK_WINDOW(window.get()));
}

void TWXMainWindow::SetStayOnTop(bool on)
{
    m_stayOnTop = on;
    gtk_window_set_keep_above(Window(), on);
}

std::optional<GdkEventButton> TWXMainWindow::DragEvent() const
{
    if (auto press = CurrentButtonPress())
        return press;
    if (!m_lastPress)
        return std::nullopt;
    const auto pointer = QueryPointer(m_form->Widget());
    if (!pointer)
        return std::nullopt;
    const auto buttonMask = static_cast<GdkModifierType>(GDK_BUTTON1_MASK << (m_lastPress->button - 1));
    if (m_lastPress->button < 1 || m_lastPress->button > 5 || !(pointer->Buttons & buttonMask))
        return std::nullopt;
    return m_lastPress;
}

void TWXMainWindow::BeginMoveDrag()
{
    if (auto press = DragEvent())
        gtk_window_begin_move_drag(Window(), static_cast<gint>(press->button), static_cast<gint>(press->x_root),
                                   static_cast<gint>(press->y_root), press->time);
}

void TWXMainWindow::BeginResizeDrag()
{
    if (auto press = DragEvent())
        gtk_window_begin_resize_drag(Window(), GDK_WINDOW_EDGE_SOUTH_EAST, static_cast<gint>(press->button),
                                     static_cast<gint>(press->x_root), static_cast<gint>(press->y_root),
                                     press->time);
}

void TWXMainWindow::UpdateNow()
{
    gtk_widget_queue_draw(m_form->Widget());
    gdk_display_flush(gtk_widget_get_display(m_form->Widget()));
}

void TWXMainWindow::StartMoveItemLayer(TMouseButton button)
{
    if (button != TMouseButton::mbLeft)
        return;
    // Only a press on the skin itself drags the window; one that a control let pass on to
    // the window keeps its own window and does not.
    GdkEvent* current = gtk_get_current_event();
    if (!current)
        return;
    const bool onSurface = current->type == GDK_BUTTON_PRESS
        && (current->button.window == gtk_widget_get_window(m_form->Widget())
            || current->button.window == gtk_layout_get_bin_window(GTK_LAYOUT(gtk_widget_get_parent(ClientArea()))));
    gdk_event_free(current);
    if (onSurface)
        BeginMoveDrag();
}

void TWXMainWindow::SetWebPanelBounds(int left, int top, int width, int height)
{
    m_panel = GdkRectangle{left, top, std::max(width, 0), std::max(height, 0)};
    m_panelRightMargin = Width() - (left + m_panel.width);
    m_panelBottomMargin = Height() - (top + m_panel.height);
    gtk_fixed_move(m_form->Client(), m_webPanel, left, top);
    gtk_widget_set_size_request(m_webPanel, m_panel.width, m_panel.height);
}

void TWXMainWindow::KeepWebPanelAnchored()
{
    // The panel is anchored to all four sides: it keeps its distances to every edge.
    const int width = Width() - m_panel.x - m_panelRightMargin;
    const int height = Height() - m_panel.y - m_panelBottomMargin;
    m_panel.width = std::max(width, 0);
    m_panel.height = std::max(height, 0);
    gtk_widget_set_size_request(m_webPanel, m_panel.width, m_panel.height);
}

void TWXMainWindow::SetWebPanelVisible(bool visible)
{
    gtk_widget_set_visible(m_webPanel, visible);
}

bool TWXMainWindow::WebPanelVisible() const
{
    return gtk_widget_get_visible(m_webPanel);
}

void TWXMainWindow::SetFavoritesWidths(int list, int splitter)
{
    m_splitterWidth = splitter;
    gtk_widget_set_size_request(m_splitter->Widget(), splitter, -1);
    gtk_widget_set_visible(m_splitter->Widget(), splitter > 0);
    SetFavoritesListWidth(list);
    if (list > 0)
        m_favorites->Reload();
}

GtkWidget* TWXMainWindow::SplitterWidget() const
{
    return m_splitter->Widget();
}

void TWXMainWindow::SetFavoritesListWidth(int list)
{
    m_favoritesWidth = list;
    gtk_widget_set_size_request(m_favorites->Widget(), list, -1);
    gtk_widget_set_visible(m_favorites->Widget(), list > 0);
}

void TWXMainWindow::SetSkinTransparentColor(int32_t color)
{
    m_form->Graphic->SetTransparentColor(static_cast<TColor>(color));
}

std::pair<int, int> TWXMainWindow::SkinImageSize(const std::string& fileName) const
{
    // The cache hands out its fallback picture for a skin it cannot read, and its size counts.
    const TBitmapRef image = MediaList().GetBitmap(fileName);
    return {image->Width(), image->Height()};
}

std::pair<int, int> TWXMainWindow::Growth() const
{
    // The cached image of the named bitmap, not the window's skin image, which has no file
    // until a state's MainDialog block has run: the elements of a state are then placed
    // alike whatever the order of its blocks.
    const std::string& bitmap = MainDialog->Bitmap;
    if (bitmap.empty())
        return {0, 0};
    const auto [width, height] = SkinImageSize(bitmap);
    return {Width() - width, Height() - height};
}

std::optional<std::string> TWXMainWindow::RunOpenDialog()
{
    return m_options.OpenDialog ? m_options.OpenDialog(Window()) : RunOpenFileDialog(Window());
}

void TWXMainWindow::on_window_show(GtkWidget*, gpointer self)
{
    try {
        static_cast<TWXMainWindow*>(self)->FormShow();
    } catch (...) {
    }
}

gboolean TWXMainWindow::on_window_delete_event(GtkWidget*, GdkEvent*, gpointer self)
{
    try {
        static_cast<TWXMainWindow*>(self)->Close();
    } catch (...) {
    }
    return TRUE;
}

gboolean TWXMainWindow::on_window_configure_event(GtkWidget*, GdkEventConfigure* event, gpointer self)
{
    // Resizes reach FormResize through the surface; only moves are told here.
    try {
        auto* window = static_cast<TWXMainWindow*>(self);
        const bool moved = event->x != window->m_position.x || event->y != window->m_position.y;
        window->m_position = GdkPoint{event->x, event->y};
        if (moved)
            window->WMMove();
    } catch (...) {
    }
    return FALSE;
}

gboolean TWXMainWindow::on_window_event(GtkWidget*, GdkEvent* event, gpointer self)
{
    try {
        if (event->type == GDK_BUTTON_PRESS)
            static_cast<TWXMainWindow*>(self)->m_lastPress = event->button;
        else if (event->type == GDK_WINDOW_STATE)
            static_cast<TWXMainWindow*>(self)->WindowStateChanged(event->window_state);
    } catch (...) {
    }
    return FALSE;
}

}
