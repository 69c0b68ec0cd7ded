// The main web view's events as the main window handles them. Every event reaches one
// handler here; each handler runs inside one guard, so a failure ends only that handler.
#include "engine/Elements.h"
#include "engine/MainWindow.h"
#include "platform/CallbackGuard.h"
#include "platform/WebBrowser.h"

namespace fab {

void TWXMainWindow::WireBrowserEvents()
{
    TWebBrowser& web = *m_web;
    web.OnTitleChange = [this](const std::string& title) { Guarded([&] { WebTitleChange(title); }); };
    web.OnStatusTextChange = [this](const std::string& text) { Guarded([&] { WebStatusTextChange(text); }); };
    web.OnNavigateComplete = [this](const std::string& url) { Guarded([&] { WebNavigateComplete2(url); }); };
    web.OnDocumentComplete = [this](const std::string& url) { Guarded([&] { WebDocumentComplete(url); }); };
    web.OnWindowClosing = [this] { Guarded([&] { WebCloseQuery(); }); };
    web.OnExternalCall = [this](const TScriptCall& call) { return HandleExternalCall(call); };
}

TScriptResult TWXMainWindow::HandleExternalCall(const TScriptCall&)
{
    return TScriptResult::Failure("Not available");
}

void TWXMainWindow::WebTitleChange(const std::string& title)
{
    if (title == MainWeb->LastTitle)
        return;
    MainWeb->LastTitle = title;
}

void TWXMainWindow::WebStatusTextChange(const std::string& text)
{
    if (text == MainWeb->LastStatusText)
        return;
    MainWeb->LastStatusText = text;
}

void TWXMainWindow::WebNavigateComplete2(const std::string&)
{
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
