// The main web view element: its keys, its place over the skin, the favourites beside it and
// its commands, which act on the main window's browser.
#include "engine/MainWeb.h"

#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "engine/Hooks.h"
#include "engine/WindowPart.h"
#include "platform/Favorites.h"
#include "platform/FileResolver.h"
#include "platform/ProcessFolders.h"
#include "platform/WebBrowser.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace fab {

namespace {

// Width of the favourites list and of its splitter while the list is shown.
constexpr int FavoritesListWidth = 150;
constexpr int FavoritesSplitterWidth = 3;

}

TXMainWeb::TXMainWeb(TWXFabrikor& owner)
    : TXControl(owner)
{
    // The main window owns the hook list and this element keeps a plain pointer. It is set before
    // any reading, because ReadBlock dereferences it without a test.
    Hooks = &owner.Own(std::make_unique<TXHooks>(owner));
}

TWindowPart* TXMainWeb::Window() const
{
    return GetMainForm().WindowPart;
}

// For commands that make no sense without a browser: they throw here instead of using a null
// pointer. The queries UrlValue, HomeAddress and SearchAddress test Browser themselves and return
// an empty text.
TWebBrowser& TXMainWeb::RequireBrowser() const
{
    if (!Browser)
        throw std::logic_error("The main web view has no browser");
    return *Browser;
}

void TXMainWeb::ReadBlock(const TLines& lines, size_t& index, int mode)
{
    ReadWebViewBlock(lines, index, mode, *Hooks);
}

// The four bounds are only stored and take effect with the next Relayout, while "Visible" and
// "ScrollBars" act at once. The "ZOrder" function reads Browser when it is called, so a browser
// attached after reading is still found. Unknown keys are ignored.
void TXMainWeb::ApplyKey(const std::string& line, int)
{
    const std::string key = NameOf(line);
    const std::string value = ValueOf(line);
    if (key == "Top")
        Top = StrToInt(value);
    else if (key == "Left")
        Left = StrToInt(value);
    else if (key == "Width")
        Width = StrToInt(value);
    else if (key == "Height")
        Height = StrToInt(value);
    else if (key == "Startpage")
        Startpage = value;
    else if (key == "UserAgent")
        UserAgent = value;
    else if (key == "ZOrder")
        GetMainForm().AddZOrder(StrToInt(value), [this] { return Browser ? Browser->Widget() : nullptr; });
    else if (key == "Visible")
        SetVisible(StrToBool(value));
    else if (key == "ScrollBars")
        SetScrollBars(StrToBool(value));
    else if (key == "NewWindow")
        NewWindow = value;
}

std::string TXMainWeb::UrlValue()
{
    return Browser ? Browser->LocationURL() : std::string();
}

std::string TXMainWeb::GetStartPage()
{
    // Expanded anew on each call: Startpage keeps its variables unexpanded, so a later call can
    // give another address.
    return ExpandVariables(Startpage);
}

void TXMainWeb::SetVisible(bool visible)
{
    // The wish is stored first, so it is kept even when there is no window to show or hide the
    // panel.
    Visible = visible;
    if (TWindowPart* window = Window())
        window->SetWebPanelVisible(visible);
}

void TXMainWeb::SetScrollBars(bool on)
{
    ScrollBars = on;
    if (Browser)
        Browser->SetScrollBars(on);
}

void TXMainWeb::Relayout()
{
    TWindowPart* window = Window();
    if (!window)
        return;
    const auto [dx, dy] = window->Growth();
    // Only the size grows; the top left corner stays at its design place. A design width of 600
    // with a growth of 100 gives 700, and since the stored Width is not changed, a second call
    // gives 700 again.
    window->SetWebPanelBounds(Left, Top, Width + dx, Height + dy);
}

// The one way to the browser for this element's own address commands; it throws when there is no
// browser.
void TXMainWeb::Navigate(const std::string& address)
{
    RequireBrowser().Navigate(address);
}

void TXMainWeb::AddToFavorites()
{
    TWindowPart* window = Window();
    if (!window)
        return;
    // The browser's address is an argument, so a missing browser throws before the dialog opens.
    // The list is reloaded afterwards whatever the outcome of the dialog.
    RunAddFavoriteDialog(window->Window(), FavoritesFolder(), LastTitle, RequireBrowser().LocationURL());
    window->Favorites().Reload();
}

void TXMainWeb::GoBack()
{
    RequireBrowser().GoBack();
}

void TXMainWeb::Stop()
{
    RequireBrowser().Stop();
}

void TXMainWeb::Copy()
{
    RequireBrowser().Copy();
}

void TXMainWeb::ExecJavaScript(const std::string& p)
{
    // The script travels as a "javascript:" address, with the parameter appended as it stands.
    Navigate("javascript:" + p);
}

void TXMainWeb::ToggleFavorites()
{
    TWindowPart* window = Window();
    if (!window)
        return;
    // A width of 0 is what marks the list as hidden, so no separate flag is needed. List and
    // splitter change together, between 0, 0 and 150, 3.
    if (window->FavoritesWidth() != 0)
        window->SetFavoritesWidths(0, 0);
    else
        window->SetFavoritesWidths(FavoritesListWidth, FavoritesSplitterWidth);
}

void TXMainWeb::Find()
{
    RequireBrowser().Find();
}

void TXMainWeb::GoForward()
{
    RequireBrowser().GoForward();
}

void TXMainWeb::GoHome()
{
    RequireBrowser().GoHome();
}

std::string TXMainWeb::HomeAddress() const
{
    return Browser ? Browser->HomeAddress() : std::string();
}

std::string TXMainWeb::SearchAddress() const
{
    return Browser ? Browser->SearchAddress() : std::string();
}

void TXMainWeb::NavigateLocal(const std::string& p)
{
    // The base folder and the parameter are joined as they stand; the name is then found
    // as a project designed on a case-insensitive file system means it.
    Navigate(ResolveFile(BaseDir + p));
}

void TXMainWeb::NavigateSilent(const std::string& p)
{
    Navigate(p);
}

void TXMainWeb::NavigateToTarget(const std::string& p)
{
    Navigate(p);
}

void TXMainWeb::OpenFile()
{
    TWindowPart* window = Window();
    if (!window)
        return;
    // Without a chosen file the current page stays.
    if (auto file = window->RunOpenDialog())
        Navigate(*file);
}

void TXMainWeb::ShowOptions()
{
    RequireBrowser().ShowOptions();
}

void TXMainWeb::OrganizeFavorites()
{
    TWindowPart* window = Window();
    if (!window)
        return;
    // Needs only the window, not the browser, unlike AddToFavorites. The reload has to follow the
    // dialog to pick up its changes.
    RunOrganizeFavoritesDialog(window->Window(), FavoritesFolder());
    window->Favorites().Reload();
}

void TXMainWeb::PageSetup()
{
    RequireBrowser().PageSetup();
}

void TXMainWeb::Print()
{
    // Print and PrintSetup share one browser call and differ only in this flag.
    RequireBrowser().Print(false);
}

void TXMainWeb::PrintSetup()
{
    RequireBrowser().Print(true);
}

void TXMainWeb::ShowProperties()
{
    RequireBrowser().ShowProperties();
}

void TXMainWeb::Refresh()
{
    RequireBrowser().Refresh();
}

void TXMainWeb::GoSearch()
{
    RequireBrowser().GoSearch();
}

void TXMainWeb::SelectAll()
{
    RequireBrowser().SelectAll();
}

void TXMainWeb::SaveAs()
{
    RequireBrowser().SaveAs();
}

void TXMainWeb::Zoom(const std::string& p)
{
    TWebBrowser& browser = RequireBrowser();
    const int wanted = StrToInt(p);
    const TZoomRange range = browser.GetZoomRange();
    // Values outside the browser's range end at its nearest limit: with a range of 0 to 4, a
    // wanted 9 becomes 4. The inner max keeps the upper limit from falling below the lower one,
    // for which std::clamp is undefined; a range of 2 to 1 thus always gives 2.
    browser.SetZoom(std::clamp(wanted, range.Low, std::max(range.Low, range.High)));
}

}
