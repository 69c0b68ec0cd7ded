// The Main Dialog element: the main window's own keys, its place on the screen, and its
// commands, among them the states and "Exec Program".
#include "engine/MainDialog.h"

#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "engine/TextCuts.h"
#include "engine/WindowPart.h"
#include "platform/CallbackGuard.h"
#include "platform/FileResolver.h"
#include "platform/GObjectPtr.h"
#include "platform/PlainText.h"
#include "platform/Shell.h"

#include <glib.h>

#include <array>
#include <string_view>
#include <utility>

namespace fab {

namespace {

// The longest argument text a program is handed.
constexpr size_t MaxArgumentText = 1000;

// An address such as "http://..." or "mailto:...": a scheme of two or more characters,
// so that it is never taken for a folder ending in ":".
bool IsAddress(const std::string& file)
{
    // GLib returns null when there is no scheme, and otherwise a new string that the holder frees.
    // "C:/tools" has the one-character scheme of a drive letter and is therefore not an address.
    GCharPtr scheme(g_uri_parse_scheme(file.c_str()));
    return scheme && std::string_view(scheme.get()).size() > 1;
}

std::string AbsoluteFolder(const std::string& folder)
{
    // The name is resolved first, then made absolute against the current folder, with "." and ".."
    // removed. The result is copied into the returned string before the holder frees it.
    const std::string resolved = ResolveFile(folder);
    GCharPtr canonical(g_canonicalize_filename(resolved.c_str(), nullptr));
    return canonical.get();
}

}

// For " tools\run.exe -a b " the trimmed text is cut at the blank at index 13: Arguments becomes
// "-a b", File "run.exe" and Folder "tools\". Without a blank Arguments stays empty, and without a
// separator Folder does.
TExecProgramCall SplitExecProgram(const std::string& parameter)
{
    TExecProgramCall call;
    std::string text = Trimmed(parameter, ControlsAndBlanks);
    const auto blank = text.find(' ');
    if (blank != std::string::npos) {
        // The arguments are copied out before the erase below cuts them off the text.
        call.Arguments = std::string(FirstCharacters(std::string_view(text).substr(blank + 1), MaxArgumentText));
        text.erase(blank);
    }
    call.File = text;
    if (IsAddress(call.File))
        return call;
    const auto separator = call.File.find_last_of("\\/:");
    if (separator != std::string::npos) {
        // The separator stays with the folder, so "C:run.exe" gives "C:" and "run.exe", and a file
        // directly under the root keeps "/" as its folder.
        call.Folder = call.File.substr(0, separator + 1);
        call.File.erase(0, separator + 1);
    }
    return call;
}

TWindowPart* TXMainDialog::Window() const
{
    // May be null; the commands and ApplyPosition then do nothing.
    return GetMainForm().WindowPart;
}

void TXMainDialog::ApplyKey(const std::string& line, int)
{
    using TIntField = int TXMainDialog::*;
    // Each table pairs a key with a pointer to the member it fills, so a further plain key needs
    // only a new row and the matching array size. Names are compared case included.
    static constexpr std::array<std::pair<std::string_view, TIntField>, 10> Integers{{
        {"Top", &TXMainDialog::Top},
        {"Left", &TXMainDialog::Left},
        {"OTop", &TXMainDialog::OTop},
        {"OLeft", &TXMainDialog::OLeft},
        {"Width", &TXMainDialog::Width},
        {"Height", &TXMainDialog::Height},
        {"ILeft", &TXMainDialog::ILeft},
        {"ITop", &TXMainDialog::ITop},
        {"IRight", &TXMainDialog::IRight},
        {"IBottom", &TXMainDialog::IBottom},
    }};
    using TTextField = std::string TXMainDialog::*;
    // These values are only stored here; nothing in this element acts on them when they are read.
    static constexpr std::array<std::pair<std::string_view, TTextField>, 5> Texts{{
        {"Bitmap", &TXMainDialog::Bitmap},
        {"StartSound", &TXMainDialog::StartSound},
        {"ExitSound", &TXMainDialog::ExitSound},
        {"NormalState", &TXMainDialog::NormalState},
        {"PoppedState", &TXMainDialog::PoppedState},
    }};
    const std::string key = NameOf(line);
    const std::string value = ValueOf(line);
    for (const auto& [name, field] : Integers) {
        if (key == name) {
            this->*field = StrToInt(value);
            return;
        }
    }
    for (const auto& [name, field] : Texts) {
        if (key == name) {
            this->*field = value;
            return;
        }
    }
    if (key == "BGColor") {
        // Only a screen saver has a background form; elsewhere the value is not even read.
        if (IsScreenSaverMode())
            BGColor = StrToInt(value);
    } else if (key == "AlwaysOnTop") {
        AlwaysOnTop = StrToBool(value);
    } else if (key == "Position") {
        Position = value;
        // Acts at once with the Left and Top read so far, so for "Like Designed" those lines have
        // to come before "Position".
        ApplyPosition();
    } else if (key == "InvisibleColor") {
        const int color = StrToInt(value);
        // The colour goes straight to the window and is not kept in the element, so without a
        // window it is dropped.
        if (TWindowPart* window = Window())
            window->SetSkinTransparentColor(color);
    }
}

bool TXMainDialog::IsScreenSaverMode() const
{
    TWindowPart* window = Window();
    // No window counts as no screen saver, which leaves BGColor at its default of 0.
    return window && window->IsScreenSaver();
}

void TXMainDialog::ApplyPosition()
{
    TWindowPart* window = Window();
    if (!window)
        return;
    // A text that matches none of these names leaves the window where it is. The branches that set
    // bounds pass the window's current size back, so the element's own Width and Height play no
    // part: with Left 40 and Top 30, "Like Designed" only moves the window to 40, 30.
    if (Position == "Default") {
        window->SetPositionDefault();
    } else if (Position == "Like Designed") {
        window->SetBounds(Left, Top, window->Width(), window->Height());
    } else if (Position == "Screencenter") {
        window->SetPositionScreenCenter();
    } else if (Position == "Upper Left") {
        window->SetBounds(0, 0, window->Width(), window->Height());
    } else if (Position == "Maximized") {
        window->SetBounds(0, 0, window->Width(), window->Height());
        window->Maximize();
        window->UpdateNow();
    }
}

void TXMainDialog::ChangeState(const std::string& p)
{
    Guarded("TXMainDialog::ChangeState", [&] { GetMainForm().ChangeState(p); });
}

void TXMainDialog::SetState(const std::string& p)
{
    Guarded("TXMainDialog::SetState", [&] { GetMainForm().SetState(p); });
}

void TXMainDialog::ExecProgram(const std::string& p)
{
    Guarded("TXMainDialog::ExecProgram", [&] {
        TWindowPart* window = Window();
        if (!window)
            return;
        const TExecProgramCall call = SplitExecProgram(p);
        // The program's folder becomes its working folder; ours never changes.
        const std::string folder = call.Folder.empty() ? std::string() : AbsoluteFolder(call.Folder);
        // An address or a bare file name has no folder part and is passed on with an empty folder.
        window->Desktop().ShellOpen(call.File, call.Arguments, folder);
    });
}

void TXMainDialog::CloseMain()
{
    if (TWindowPart* window = Window())
        window->Close();
}

void TXMainDialog::ToggleMaximize()
{
    TWindowPart* window = Window();
    if (!window)
        return;
    // The window itself is asked rather than a flag kept here, so the toggle also fits when the
    // state was changed by other means than this command.
    if (window->IsMaximized())
        window->Restore();
    else
        window->Maximize();
}

void TXMainDialog::Minimize()
{
    if (TWindowPart* window = Window())
        window->Minimize();
}

void TXMainDialog::StartMove()
{
    if (TWindowPart* window = Window())
        window->BeginMoveDrag();
}

void TXMainDialog::StartResize()
{
    if (TWindowPart* window = Window())
        window->BeginResizeDrag();
}

bool TXMainDialog::OpenClient(TClientKind kind)
{
    TWindowPart* window = Window();
    // False means either no window or no program for the kind. The Show commands below ignore the
    // answer, so they fail silently.
    return window && window->Desktop().OpenDefaultClient(kind);
}

void TXMainDialog::ShowAddressBook()
{
    OpenClient(TClientKind::Contacts);
}

void TXMainDialog::ShowCalendar()
{
    OpenClient(TClientKind::Calendar);
}

void TXMainDialog::ShowInternetCall()
{
    OpenClient(TClientKind::InternetCall);
}

void TXMainDialog::ShowMailClient()
{
    OpenClient(TClientKind::Mail);
}

void TXMainDialog::ShowNewsClient()
{
    OpenClient(TClientKind::News);
}

}
