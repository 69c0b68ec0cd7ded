#pragma once
// The edit element: a plain text field, a text field remembered in the settings store
// ("Registry Buffered"), or an address bar bound to a web view, whose address it shows and
// which it sends to the addresses typed or picked in it.
#include "engine/ControlLayer.h"
#include "engine/Wyv.h"
#include "platform/AddressBar.h"

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace fab {

class TWebBrowser;
class TSettingsStore;

class TXEdit : public TXControl {
public:
    explicit TXEdit(TWXFabrikor& owner);
    ~TXEdit() override;

    void ApplyKey(const std::string& line, int mode) override;
    // The control's text; empty while there is no control.
    std::string TextValue() override;
    // Places the control by its design values, the anchors and the main window's growth.
    void Relayout() override;
    // A label named onto the edit stands inside its control; none while there is none.
    GtkWidget* ParentControl() override { return m_box ? m_box->Widget() : nullptr; }

    // The command "Navigate": an address bar whose Style begins with "Add" sends its
    // browser to the text.
    virtual void NavigateCommand();
    // The command "Set Text".
    virtual void SetTextCommand(const std::string& p);
    // Keeps the text under the edit's name in the settings store; the unnamed default
    // value without a name. A store that cannot be written is left as it is.
    virtual void SaveToRegistry();
    // The name and text that the edit's remembered value takes; nothing without a control.
    std::optional<std::pair<std::string, std::string>> RegistryValue();
    // The text kept under the edit's name, or empty.
    void LoadFromRegistry();
    // The browser an address bar follows, and the address it shows; none for a plain edit.
    virtual TWebBrowser* BoundBrowser() { return TargetWeb; }
    virtual void ShowAddress(const std::string& url);

    // Makes the control the Style names, in place of any earlier one.
    void SetStyle(const std::string& style);
    // Binds the address bar to the web view of that name, when it is known by now.
    void SetTargetWeb(const std::string& name);
    void SetColor(TColor color);
    void SetAlignment(const std::string& text);
    void SetVisible(bool visible);
    void SetThreeD(bool on);
    const TFontSpec& GetFont() const { return m_font; }
    const TAnchors& Anchors() const { return m_anchors; }

    // The event handlers of the controls.
    void EditChanged();
    // Enter saves and is consumed; other keys pass.
    bool EditKeyPress(guint keyval);
    void AddressUrlSelected(const std::string& url);
    bool AddressKeyPress(guint keyval);

    // The control's box; none before a Style that names one of the three kinds.
    TControlBox* Control() const { return m_box.get(); }
    // The text field of a plain or remembered edit, and the address bar.
    GtkEntry* Entry() const { return m_entry; }
    TIEAddress* Address() const { return m_address.get(); }
    // The address bar's current address; empty for the other kinds.
    std::string CurrentAddress() const;

    std::string Style;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    std::string Alignment;
    TWebBrowser* TargetWeb = nullptr;
    std::string TargetName;
    bool ThreeD = false;
    int Height = 0;

private:
    void MakeTextField(bool remembered);
    void MakeAddressBar();
    void AdoptControl(GtkWidget* content);
    void ReleaseControl();
    void ApplyFont();
    void SetControlText(const std::string& text);
    void Navigate(const std::string& url);
    TSettingsStore* Settings() const;
    void ApplyValueKey(const std::string& key, const std::string& value);

    static void on_entry_changed(GtkEditable* editable, gpointer self);
    static gboolean on_entry_focus_out_event(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_entry_key_press_event(GtkWidget* widget, GdkEventKey* event, gpointer self);

    // The address bar's own widget lives in the box, so it goes before the box does.
    std::unique_ptr<TControlBox> m_box;
    std::unique_ptr<TIEAddress> m_address;
    GtkEntry* m_entry = nullptr;
    // The class that paints the entry's background, when one does.
    std::string m_colorClass;
    // What the keys gave before the control existed, applied to each control made.
    GtkWidget* m_parent = nullptr;
    TFontSpec m_font;
    TAnchors m_anchors;
    std::optional<bool> m_visible;
};

}
