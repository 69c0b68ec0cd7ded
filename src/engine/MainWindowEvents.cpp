// The main web view's events as the main window handles them. Every event reaches one
// handler here; each handler runs inside one guard, so a failure ends only that handler.
//
// The browser control's host questions have no counterpart in WebKit: it shows no dialog for
// a page's script errors (scripts simply go on), it has no 3-D border and no host flags (the
// scroll bars follow the main web view's "ScrollBars" through TWebBrowser::SetScrollBars),
// and it neither asks for user-interface updates nor for client-to-host sizes.
#include "engine/Button.h"
#include "engine/Elements.h"
#include "engine/Hooks.h"
#include "engine/MainWindow.h"
#include "engine/UWebToWX.h"
#include "platform/CallbackGuard.h"
#include "platform/WebBrowser.h"

#include <exception>

namespace fab {

namespace {

// Every named edit that follows this browser shows the address; each skips an equal one.
void UpdateAddressBars(TWXFabrikor& main, const TWebBrowser& browser, const std::string& url)
{
    for (const auto& [name, element] : main.Elements.Entries()) {
        auto* edit = dynamic_cast<TXEdit*>(element);
        if (edit && edit->BoundBrowser() == &browser)
            edit->ShowAddress(url);
    }
}

// Every named label of exactly this style shows the text.
void CaptionLabels(TWXFabrikor& main, const std::string& style, const std::string& text)
{
    for (const auto& [name, element] : main.Elements.Entries()) {
        auto* label = dynamic_cast<TXLabel*>(element);
        if (label && label->Style == style)
            label->SetCaption(text);
    }
}

}

void TWXMainWindow::WireBrowserEvents()
{
    TWebBrowser& web = *m_web;
    web.OnBeforeNavigate = [this](TBeforeNavigate& args) {
        Guarded("TWXMainWindow OnBeforeNavigate", [&] { WebBeforeNavigate2(args); });
    };
    web.OnTitleChange = [this](const std::string& title) {
        Guarded("TWXMainWindow OnTitleChange", [&] { WebTitleChange(title); });
    };
    web.OnStatusTextChange = [this](const std::string& text) {
        Guarded("TWXMainWindow OnStatusTextChange", [&] { WebStatusTextChange(text); });
    };
    web.OnCommandStateChange = [this](int command, bool enable) {
        Guarded("TWXMainWindow OnCommandStateChange", [&] { WebCommandStateChange(command, enable); });
    };
    web.OnNewWindow = [this](TNewWindow& args) { Guarded("TWXMainWindow OnNewWindow", [&] { WebNewWindow2(args); }); };
    web.OnNavigateComplete = [this](const std::string& url) {
        Guarded("TWXMainWindow OnNavigateComplete", [&] { WebNavigateComplete2(url); });
    };
    web.OnDocumentComplete = [this](const std::string& url) {
        Guarded("TWXMainWindow OnDocumentComplete", [&] { WebDocumentComplete(url); });
    };
    web.OnToolBar = [this](bool visible) { Guarded("TWXMainWindow OnToolBar", [&] { WebToolBar(visible); }); };
    web.OnFullScreen = [this](bool on) { Guarded("TWXMainWindow OnFullScreen", [&] { WebFullScreen(on); }); };
    web.OnWindowSetLeft = [this](int left) {
        Guarded("TWXMainWindow OnWindowSetLeft", [&] { SetBounds(left, Top(), Width(), Height()); });
    };
    web.OnWindowSetTop = [this](int top) {
        Guarded("TWXMainWindow OnWindowSetTop", [&] { SetBounds(Left(), top, Width(), Height()); });
    };
    web.OnWindowSetWidth = [this](int width) {
        Guarded("TWXMainWindow OnWindowSetWidth", [&] { WebWindowSetWidth(width); });
    };
    web.OnWindowSetHeight = [this](int height) {
        Guarded("TWXMainWindow OnWindowSetHeight", [&] { WebWindowSetHeight(height); });
    };
    web.OnWindowClosing = [this] { Guarded("TWXMainWindow OnWindowClosing", [&] { WebCloseQuery(); }); };
    web.OnExternalCall = [this](const TScriptCall& call) { return HandleExternalCall(call); };
}

void TWXMainWindow::UnwireBrowserEvents()
{
    TWebBrowser& web = *m_web;
    web.OnBeforeNavigate = nullptr;
    web.OnTitleChange = nullptr;
    web.OnStatusTextChange = nullptr;
    web.OnCommandStateChange = nullptr;
    web.OnNewWindow = nullptr;
    web.OnNavigateComplete = nullptr;
    web.OnDocumentComplete = nullptr;
    web.OnToolBar = nullptr;
    web.OnFullScreen = nullptr;
    web.OnWindowSetLeft = nullptr;
    web.OnWindowSetTop = nullptr;
    web.OnWindowSetWidth = nullptr;
    web.OnWindowSetHeight = nullptr;
    web.OnWindowClosing = nullptr;
    web.OnExternalCall = nullptr;
}

// The page's script is told the failure's own text. The catch blocks only take note of it:
// the answer is built after them, so a failure to build it reaches the caller's guard and
// never escapes from inside a handler.
TScriptResult TWXMainWindow::HandleExternalCall(const TScriptCall& call)
{
    std::exception_ptr held;
    const char* what = nullptr;
    try {
        // Page scripts act on the first main window, whichever window shows the page.
        TWXMainWindow* first = First();
        TWebToWX object(first ? *first : *this);
        if (call.Browser)
            object.SetAskingPage(call.FromTopDocument, call.LocalPage);
        if (call.Method == TScriptMethod::GetValue)
            return TScriptResult::Success(object.WX2GetValue(call.Text));
        object.WX2Command(call.Text);
        return TScriptResult::Success();
    } catch (const std::exception& e) {
        // Held, the exception outlives this block, and with it the text what points to.
        held = std::current_exception();
        what = e.what();
    } catch (...) {
        LogDroppedError("TWXMainWindow::HandleExternalCall");
    }
    return TScriptResult::Failure(what ? what : "The call failed");
}

void TWXMainWindow::WebBeforeNavigate2(TBeforeNavigate& args)
{
    // The first navigations at show time run no address hooks. Frames' loads run them too,
    // since a hook may cancel one.
    if (!args.Initial)
        args.Cancel = MainWeb->Hooks->RunUrlHooks(args.Url, args.Cancel);
    // The bars show where the page goes from now on; its commit corrects a redirect. A frame's
    // own page never shows.
    if (args.TargetFrame.empty() && !args.Cancel && args.TopDocument)
        UpdateAddressBars(*this, *m_web, args.Url);
}

void TWXMainWindow::WebTitleChange(const std::string& title)
{
    if (title == MainWeb->LastTitle)
        return;
    MainWeb->LastTitle = title;
    MainWeb->Hooks->RunTitleHooks(title);
    CaptionLabels(*this, "Page Title", title);
}

void TWXMainWindow::WebStatusTextChange(const std::string& text)
{
    if (text == MainWeb->LastStatusText)
        return;
    MainWeb->LastStatusText = text;
    if (!MainWeb->Hooks->RunStatusHooks(text))
        CaptionLabels(*this, "Status", text);
}

void TWXMainWindow::WebCommandStateChange(int command, bool enable)
{
    if (command == CSC_NAVIGATEFORWARD)
        EnableCommandButtons(*this, "Main Web", "Forward", enable);
    else if (command == CSC_NAVIGATEBACK)
        EnableCommandButtons(*this, "Main Web", "Back", enable);
}

void TWXMainWindow::WebNewWindow2(TNewWindow& args)
{
    const std::string& policy = MainWeb->NewWindow;
    if (policy == "Cancel")
        args.Cancel = true;
    else if (policy == "Allow")
        args.Target = OpenFurtherWindow();
    else if (policy == "Same Window")
        args.SameWindow = true;
    // "New Process" and every other value leave the request to the browser.
}

TWebBrowser* TWXMainWindow::OpenFurtherWindow()
{
    // The browser is made by this one so that the page's opener stays connected to it.
    auto browser = std::make_shared<std::unique_ptr<TWebBrowser>>(m_web->CreateRelated());
    TWebBrowser* target = browser->get();
    TMainWindowOptions options;
    options.ExecutableName = m_options.ExecutableName;
    options.Desktop = m_desktop;
    options.OpenDialog = m_options.OpenDialog;
    options.MakeBrowser = [browser](const TSettingsStore*) { return std::move(*browser); };
    auto window = std::make_unique<TWXMainWindow>(std::move(options));
    window->IsMainForm = false;
    window->m_takesNewPage = true;
    // The first window holds them all, so that a further window that closes goes alone and
    // the windows it opened stay.
    TWXMainWindow* owner = First() ? First() : this;
    window->m_owner = owner;
    TWXMainWindow& shown = *window;
    owner->m_further.push_back(std::move(window));
    shown.Show();
    return target;
}

void TWXMainWindow::FurtherWindowClosed()
{
    if (!m_freeSource)
        m_freeSource = g_idle_add(on_idle_free_closed_windows, this);
}

void TWXMainWindow::FreeClosedWindows()
{
    m_freeSource = 0;
    // A dialog runs its own loop inside the event that opened it, maybe an event of the
    // closed window: that window is freed only once every such event is over.
    if (g_main_depth() > 1) {
        m_freeSource = g_timeout_add(200, on_idle_free_closed_windows, this);
        return;
    }
    std::erase_if(m_further, [](const std::unique_ptr<TWXMainWindow>& window) { return window->m_closed; });
}

gboolean TWXMainWindow::on_idle_free_closed_windows(gpointer self)
{
    Guarded("TWXMainWindow::on_idle_free_closed_windows", [&] {
        static_cast<TWXMainWindow*>(self)->FreeClosedWindows();
    });
    return G_SOURCE_REMOVE;
}

void TWXMainWindow::WebToolBar(bool visible)
{
    ChangeState(visible ? MainDialog->NormalState : MainDialog->PoppedState);
}

void TWXMainWindow::WebFullScreen(bool on)
{
    if (on)
        Maximize();
    else
        Restore();
}

void TWXMainWindow::WebWindowSetWidth(int width)
{
    // The page's width becomes the web panel's; the skin around the panel keeps its size.
    SetSize(Width() - m_panel.width + width, Height());
}

void TWXMainWindow::WebWindowSetHeight(int height)
{
    SetSize(Width(), Height() - m_panel.height + height);
}

void TWXMainWindow::WebNavigateComplete2(const std::string& url)
{
    // Only the view's top document completes a navigation here, with the address it really
    // shows: the bars take a redirect's target, or a page's own change of address, here.
    UpdateAddressBars(*this, *m_web, url);
    MainWeb->Relayout();
}

void TWXMainWindow::WebDocumentComplete(const std::string&)
{
    MainWeb->Relayout();
}

void TWXMainWindow::WebCloseQuery()
{
    // The page's window is the main window: it closes instead, as if the user closed it.
    Close();
}

}
