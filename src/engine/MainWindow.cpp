// The main window's construction and teardown: it builds the skinned window, the web panel
// and the browser, wires their events, reads the description and makes the elements; and
// the reading helpers of the program's name and first description line. The other
// MainWindow*.cpp files hold the window's behaviour, one concern each.
#include "engine/MainWindow.h"

#include "engine/Elements.h"
#include "engine/GlobalVars.h"
#include "platform/CallbackGuard.h"
#include "platform/Favorites.h"
#include "platform/ProcessFolders.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/Splitter.h"
#include "platform/SystemDialogs.h"
#include "platform/WebKitBrowser.h"
#include "platform/WebBrowser.h"
#include "skinwin/KUtilities.h"
#include "skinwin/PlacedChildren.h"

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

std::string FileNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

TWXMainWindow::TWXMainWindow(TMainWindowOptions options)
    : TWXFabrikor(std::move(options.Factory))
    , m_options(std::move(options))
{
    WindowPart = this;
    m_settings = m_options.Settings ? std::move(m_options.Settings)
                                    : std::make_unique<TSettingsStore>(TSettingsStore::ForProgram());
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
    if (m_freeSource)
        g_source_remove(m_freeSource);
    m_freeSource = 0;
    m_further.clear();
    // No event of the browser may reach an element once they are gone.
    UnwireBrowserEvents();
    MainWeb->Browser = nullptr;
    m_favorites->Browser = nullptr;
    // The elements' controls sit on the window: they go first, as a form frees its
    // components before itself.
    FreeElements();
    WindowPart = nullptr;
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
        Guarded("TWXMainWindow OnMouseDown", [&] { StartMoveItemLayer(button); });
    };
    m_form->OnResize = [this] { Guarded("TWXMainWindow OnResize", [&] { FormResize(); }); };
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
    // Placed as the controls are, so that the stacking order can bring it over them.
    PutPlaced(GTK_WIDGET(m_form->Client()), m_webPanel, 0, 0);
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

std::optional<std::string> TWXMainWindow::RunOpenDialog()
{
    return m_options.OpenDialog ? m_options.OpenDialog(Window()) : RunOpenFileDialog(Window());
}

gboolean TWXMainWindow::on_window_event(GtkWidget*, GdkEvent* event, gpointer self)
{
    Guarded("TWXMainWindow::on_window_event", [&] {
        if (event->type == GDK_BUTTON_PRESS)
            static_cast<TWXMainWindow*>(self)->m_lastPress = event->button;
        else if (event->type == GDK_WINDOW_STATE)
            static_cast<TWXMainWindow*>(self)->WindowStateChanged(event->window_state);
    });
    return FALSE;
}

}
