#pragma once
// The page-script object behind window.external: WX2Command runs one command of the command
// language for a page, WX2GetValue expands a text. Both act on the first main window. Only a
// local page, asking from its view's top document, may start programs.
#include "platform/LocalPage.h"

#include <string>

namespace fab {

class TWXFabrikor;

// A page's command text split at its first two commas, each part trimmed.
struct TScriptCommand {
    std::string Target;
    std::string Command;
    std::string Parameter;
};

// The text after the first comma is cut to this many characters before it is split again.
inline constexpr size_t MaxScriptCommandLength = 1000;

// Target before the first comma, command up to the second, parameter after it (further
// commas stay in it). Without a comma the target is empty.
TScriptCommand SplitScriptCommand(const std::string& text);


class TWebToWX {
public:
    explicit TWebToWX(TWXFabrikor& main) : m_main(main) { }

    // The asking view's page: whether the call came from its top document, and whether that
    // document was judged a local page when it was committed. Without it the object does not
    // know its page and stays restricted.
    void SetAskingPage(bool fromTopDocument, bool localPage);

    void WX2Command(const std::string& kValue);
    std::string WX2GetValue(const std::string& origin);

    // Whether the page may run everything: a local page calling from its top document.
    bool PageIsTrusted() const;

private:
    TWXFabrikor& m_main;
    bool m_known = false;
    bool m_fromTopDocument = false;
    bool m_localPage = false;
};

}
