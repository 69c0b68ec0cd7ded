#include "engine/Edit.h"

#include "engine/Description.h"
#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "engine/TextCuts.h"
#include "engine/WindowPart.h"
#include "platform/CallbackGuard.h"
#include "platform/SettingsStore.h"
#include "platform/WebBrowser.h"

#include <algorithm>
#include <array>
#include <climits>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace fab {

namespace {

// "Addressbar" and one separator character come before the web view's name.
constexpr size_t AddressTargetOffset = 11;
constexpr size_t MaxTargetName = 1000;

bool IsEnter(guint keyval)
{
    return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

// Design values near the integer limits saturate instead of overflowing.
int Plus(int a, int b)
{
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

using TEditSetter = void (*)(TXEdit&, const std::string&);

// The keys that act in every reading mode, besides the font keys.
constexpr std::array<std::pair<std::string_view, TEditSetter>, 10> EditKeys{{
    {"Top", [](TXEdit& e, const std::string& v) { e.Top = StrToInt(v); }},
    {"Left", [](TXEdit& e, const std::string& v) { e.Left = StrToInt(v); }},
    {"Width", [](TXEdit& e, const std::string& v) { e.Width = StrToInt(v); }},
    {"Height", [](TXEdit& e, const std::string& v) { e.Height = StrToInt(v); }},
    {"Color", [](TXEdit& e, const std::string& v) { e.SetColor(StrToInt(v)); }},
    {"Style", [](TXEdit& e, const std::string& v) { e.SetStyle(v); }},
    {"Alignment", [](TXEdit& e, const std::string& v) { e.SetAlignment(v); }},
    {"ZOrder",
     [](TXEdit& e, const std::string& v) {
         const int z = StrToInt(v);
         e.GetMainForm().AddZOrder(z, [&e] { return e.Control() ? e.Control()->Widget() : nullptr; });
     }},
    {"Visible", [](TXEdit& e, const std::string& v) { e.SetVisible(v == "1"); }},
    {"ThreeD", [](TXEdit& e, const std::string& v) { e.SetThreeD(v == "1"); }},
}};

// The screen's rules for skin entries: compact, and one background rule per colour in use.
// They are the screen's, each entry taking them by its classes: a style provider of each
// entry's own gives every entry a style cascade of its own, which the screen's cascade then
// serves one by one, and thousands of edits make and free thousands of them.
class TEntryStyles {
public:
    static TEntryStyles& Instance()
    {
        static TEntryStyles styles;
        return styles;
    }

    // A skin's edit is as small as its design says: no minimum height, no padding.
    void MakeCompact(GtkWidget* entry)
    {
        Serve(gtk_widget_get_screen(entry));
        gtk_style_context_add_class(gtk_widget_get_style_context(entry), "fab-compact");
    }

    // The class that paints an entry's background in the colour given.
    std::string BackgroundClass(GtkWidget* entry, TColor color)
    {
        Serve(gtk_widget_get_screen(entry));
        const uint32_t rgb = ColorToRGB(color);
        char hex[8];
        g_snprintf(hex, sizeof hex, "%02x%02x%02x", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
        const std::string name = std::string("fab-bg-") + hex;
        if (m_colours.insert(name).second) {
            m_css += " entry." + name + " { background-color: #" + hex + "; background-image: none; }";
            gtk_css_provider_load_from_data(m_provider.get(), m_css.c_str(), -1, nullptr);
        }
        return name;
    }

private:
    TEntryStyles()
        : m_provider(gtk_css_provider_new())
        , m_css("entry.fab-compact { min-height: 0; padding-top: 0; padding-bottom: 0; }")
    {
        gtk_css_provider_load_from_data(m_provider.get(), m_css.c_str(), -1, nullptr);
    }

    void Serve(GdkScreen* screen)
    {
        if (screen && m_screens.insert(screen).second)
            gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(m_provider.get()),
                                                      GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }

    GObjectPtr<GtkCssProvider> m_provider;
    std::string m_css;
    std::set<std::string> m_colours;
    std::set<GdkScreen*> m_screens;
};

}

TXEdit::TXEdit(TWXFabrikor& owner)
    : TXControl(owner)
{
}

TXEdit::~TXEdit()
{
    ReleaseControl();
}

void TXEdit::ApplyKey(const std::string& line, int mode)
{
    if (ApplyNameKey(line, mode))
        return;
    const std::string key = NameOf(line);
    const std::string value = ValueOf(line);
    if (key == "Parent") {
        if (mode != ModeLoad)
            return;
        // Only the Main Dialog element and panels hold edits.
        TXWyv* element = GetMainForm().FindObject(value);
        if (dynamic_cast<TXMainDialog*>(element))
            m_parent = ParentContainerFor(GetMainForm(), "Main Dialog");
        else if (dynamic_cast<TXPanel*>(element) && element->ParentControl())
            m_parent = element->ParentControl();
        if (m_box && m_parent)
            m_box->SetParent(m_parent);
        return;
    }
    if (ApplyFontKey(m_font, key, value)) {
        ApplyFont();
        return;
    }
    ApplyValueKey(key, value);
}

void TXEdit::ApplyValueKey(const std::string& key, const std::string& value)
{
    for (const auto& [name, setter] : EditKeys) {
        if (key == name) {
            setter(*this, value);
            return;
        }
    }
}

std::string TXEdit::TextValue()
{
    if (m_address)
        return m_address->Text();
    return m_entry ? gtk_entry_get_text(m_entry) : std::string();
}

std::string TXEdit::CurrentAddress() const
{
    return m_address ? m_address->CurrentAddress : std::string();
}

void TXEdit::SetStyle(const std::string& style)
{
    Style = style;
    const bool remembered = style == "Registry Buffered";
    if (style == "Simple" || remembered) {
        MakeTextField(remembered);
        if (remembered)
            LoadFromRegistry();
    } else if (style.find("Addressbar") != std::string::npos) {
        MakeAddressBar();
        const std::string_view text(style);
        const std::string_view name = text.substr(FirstCharacters(text, AddressTargetOffset).size());
        SetTargetWeb(std::string(FirstCharacters(name, MaxTargetName)));
    }
}

void TXEdit::MakeTextField(bool remembered)
{
    if (!gdk_display_get_default())
        return;
    ReleaseControl();
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_has_frame(GTK_ENTRY(entry), FALSE);
    TEntryStyles::Instance().MakeCompact(entry);
    m_entry = GTK_ENTRY(entry);
    if (remembered) {
        g_signal_connect(entry, "changed", G_CALLBACK(on_entry_changed), this);
        g_signal_connect(entry, "focus-out-event", G_CALLBACK(on_entry_focus_out_event), this);
        g_signal_connect(entry, "key-press-event", G_CALLBACK(on_entry_key_press_event), this);
    }
    AdoptControl(entry);
    // A field without a frame is drawn flat, and the theme leaves a flat entry's background
    // out until it has the focus: the skin would show through it. It paints the window
    // colour, as every new text field does, until a "Color" line says otherwise.
    SetColor(clWindow);
}

void TXEdit::MakeAddressBar()
{
    if (!gdk_display_get_default())
        return;
    ReleaseControl();
    m_address = std::make_unique<TIEAddress>();
    TEntryStyles::Instance().MakeCompact(GTK_WIDGET(m_address->Entry()));
    m_address->SetRegistryUpdate(Settings());
    m_address->OnUrlSelected = [this](const std::string& url) { AddressUrlSelected(url); };
    m_address->OnKeyPress = [this](guint keyval) { return AddressKeyPress(keyval); };
    m_entry = m_address->Entry();
    AdoptControl(m_address->Widget());
}

void TXEdit::AdoptControl(GtkWidget* content)
{
    m_box = std::make_unique<TControlBox>(content);
    MeasureMainWindow(*m_box, GetMainForm());
    m_box->Anchoring.Anchors = m_anchors;
    if (m_parent)
        m_box->SetParent(m_parent);
    if (m_visible)
        m_box->SetVisible(*m_visible);
    ApplyFont();
    // A field that keeps the key's own look until "ThreeD" is read: an address bar shows
    // its border and drop-down button, a text field none.
    if (ThreeD)
        SetThreeD(true);
}

void TXEdit::ReleaseControl()
{
    if (m_entry)
        g_signal_handlers_disconnect_by_data(m_entry, this);
    m_entry = nullptr;
    m_colorClass.clear();
    m_address.reset();
    m_box.reset();
}

void TXEdit::ApplyFont()
{
    if (!m_entry)
        return;
    gtk_entry_set_attributes(m_entry, NewFontAttributes(m_font).get());
}

TSettingsStore* TXEdit::Settings() const
{
    TWindowPart* window = GetMainForm().WindowPart;
    return window ? &window->Settings() : nullptr;
}

void TXEdit::LoadFromRegistry()
{
    TSettingsStore* store = Settings();
    std::optional<std::string> value = store ? store->Read(ElementName) : std::nullopt;
    SetControlText(value.value_or(std::string()));
}

std::optional<std::pair<std::string, std::string>> TXEdit::RegistryValue()
{
    if (!m_entry)
        return std::nullopt;
    return std::pair{ElementName, TextValue()};
}

void TXEdit::SaveToRegistry()
{
    TSettingsStore* store = Settings();
    const auto value = RegistryValue();
    if (!store || !value)
        return;
    // A store that cannot be written keeps what it had; the user is not told.
    Guarded("TXEdit::SaveToRegistry", [&] { store->Write(value->first, value->second); });
}

void TXEdit::SetControlText(const std::string& text)
{
    if (m_address)
        m_address->SetText(text);
    else if (m_entry)
        gtk_entry_set_text(m_entry, text.c_str());
}

void TXEdit::SetTargetWeb(const std::string& name)
{
    TargetName = name;
    TargetWeb = nullptr;
    TXWyv* element = GetMainForm().FindObject(name);
    if (auto* web = dynamic_cast<TXMainWeb*>(element))
        TargetWeb = web->Browser;
    else if (auto* tool = dynamic_cast<TXToolWeb*>(element))
        TargetWeb = tool->Browser;
}

void TXEdit::ShowAddress(const std::string& url)
{
    if (!m_address || m_address->CurrentAddress == url)
        return;
    m_address->CurrentAddress = url;
    m_address->SetText(url);
}

void TXEdit::Navigate(const std::string& url)
{
    if (TargetWeb)
        TargetWeb->Navigate(url);
}

void TXEdit::NavigateCommand()
{
    if (Style.starts_with("Add") && m_address)
        Navigate(m_address->Text());
}

void TXEdit::SetTextCommand(const std::string& p)
{
    // A remembered edit saves through its change event.
    SetControlText(p);
}

void TXEdit::SetColor(TColor color)
{
    if (!m_entry)
        return;
    // One colour class at a time, so that states that colour it again add nothing up.
    GtkWidget* entry = GTK_WIDGET(m_entry);
    const std::string colour = TEntryStyles::Instance().BackgroundClass(entry, color);
    if (colour == m_colorClass)
        return;
    GtkStyleContext* style = gtk_widget_get_style_context(entry);
    if (!m_colorClass.empty())
        gtk_style_context_remove_class(style, m_colorClass.c_str());
    gtk_style_context_add_class(style, colour.c_str());
    m_colorClass = colour;
}

void TXEdit::SetAlignment(const std::string& text)
{
    Alignment = text;
    m_anchors = AnchorsFromAlignment(text);
    if (m_box)
        m_box->Anchoring.Anchors = m_anchors;
}

void TXEdit::SetVisible(bool visible)
{
    m_visible = visible;
    if (m_box)
        m_box->SetVisible(visible);
}

void TXEdit::SetThreeD(bool on)
{
    ThreeD = on;
    if (m_address) {
        m_address->SetHasBorder(on);
        m_address->SetHasDropDown(on);
    } else if (m_entry) {
        gtk_entry_set_has_frame(m_entry, on);
    }
}

void TXEdit::Relayout()
{
    const TPlacement place = ControlPlacement(LayoutInputFor(GetMainForm(), Left, Top, Width, m_anchors));
    if (!m_box)
        return;
    if (!m_address) {
        m_box->SetBounds(TBounds{place.X, place.Y, place.Width, Height});
    } else if (ThreeD) {
        m_box->SetBounds(TBounds{place.X, place.Y, place.Width, Height});
        m_address->SetItemHeight(Plus(Height, -6));
    } else {
        // A flat address bar reaches past its design rectangle by its hidden frame.
        m_box->SetBounds(TBounds{Plus(place.X, -3), Plus(place.Y, -3), Plus(place.Width, 22), Plus(Height, 6)});
        m_address->SetItemHeight(Height);
    }
    m_box->Placed();
}

void TXEdit::EditChanged()
{
    SaveToRegistry();
}

bool TXEdit::EditKeyPress(guint keyval)
{
    if (!IsEnter(keyval))
        return false;
    SaveToRegistry();
    return true;
}

void TXEdit::AddressUrlSelected(const std::string& url)
{
    Navigate(url);
}

bool TXEdit::AddressKeyPress(guint keyval)
{
    // The bar has already reported this Enter as a chosen address, which navigated; a second
    // navigation would run every matching address hook again.
    return IsEnter(keyval);
}

void TXEdit::on_entry_changed(GtkEditable*, gpointer self)
{
    Guarded("TXEdit::on_entry_changed", [&] { static_cast<TXEdit*>(self)->EditChanged(); });
}

gboolean TXEdit::on_entry_focus_out_event(GtkWidget*, GdkEvent*, gpointer self)
{
    Guarded("TXEdit::on_entry_focus_out_event", [&] { static_cast<TXEdit*>(self)->EditChanged(); });
    return FALSE;
}

gboolean TXEdit::on_entry_key_press_event(GtkWidget*, GdkEventKey* event, gpointer self)
{
    return Guarded("TXEdit::on_entry_key_press_event", FALSE, [&] {
        return static_cast<TXEdit*>(self)->EditKeyPress(event->keyval) ? TRUE : FALSE;
    });
}

}
