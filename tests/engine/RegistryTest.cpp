// The object registry, its lookups, and the parent lookup.
#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "platform/GObjectPtr.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <memory>

namespace fab {
namespace {

// Takes the body by value, so the caller's lines stay as they are while the two header lines are
// put in front.
TLines WithHeader(TLines body)
{
    body.insert(body.begin(), {"Wyvrax=V3.0", "Designer=1"});
    return body;
}

// Copies the names in entry order, with duplicates and empty names kept, since the tests are about
// exactly those.
std::vector<std::string> RegisteredNames(const TWXFabrikor& main)
{
    std::vector<std::string> names;
    for (const auto& [name, element] : main.Elements.Entries())
        names.push_back(name);
    return names;
}

TEST(Registry, FixedElementsComeFirstThenEveryNameLineInOrder)
{
    TWXFabrikor main;
    // The label has no Name line and gets no entry, while the empty name after "Name=" does get
    // one. P appears twice because a repeated name is added rather than refused or replaced.
    main.LoadLines(WithHeader({"Object=Panel", "Name=P", "end", "Object=Label", "Top=1", "end",
                               "Object=Button", "Name=B", "Name=Second", "end", "Object=Edit", "Name=P", "end",
                               "Object=Toolweb", "Name=", "end"}));
    EXPECT_EQ(RegisteredNames(main), (std::vector<std::string>{"Main Web", "Main Dialog", "P", "B", "Second", "P", ""}));
    EXPECT_EQ(main.Elements.At(0).second, main.MainWeb);
    EXPECT_EQ(main.Elements.At(1).second, main.MainDialog);
    EXPECT_EQ(main.MainWeb->ElementName, "Main Web");
    EXPECT_EQ(main.MainDialog->ElementName, "Main Dialog");
    // A second "Name" line names the element anew and adds an entry; both find it.
    EXPECT_EQ(main.FindObject("B"), main.FindObject("Second"));
    EXPECT_EQ(main.FindObject("Second")->ElementName, "Second");
}

TEST(Registry, LookupsIgnoreCaseAndTakeTheFirstMatch)
{
    TWXFabrikor main;
    // The panel and the label differ only in case and the panel comes first, so every spelling
    // must return the panel. The third name begins with a two-byte capital, to show that folding
    // reaches beyond ASCII.
    main.LoadLines(WithHeader({"Object=Panel", "Name=Menu", "end", "Object=Label", "Name=MENU", "end",
                               "Object=Label", "Name=\xC3\x84pfel", "end"}));
    TXWyv* panel = main.FindObject("Menu");
    ASSERT_NE(dynamic_cast<TXPanel*>(panel), nullptr);
    for (const char* name : {"menu", "MENU", "mEnU"})
        EXPECT_EQ(main.FindObject(name), panel) << name;
    EXPECT_NE(main.FindObject("\xC3\xA4PFEL"), nullptr);
    EXPECT_EQ(main.FindObject("main web"), main.MainWeb);
    // Only whole names match: neither a leading part nor a name with an extra blank is found.
    EXPECT_EQ(main.FindObject("Men"), nullptr);
    EXPECT_EQ(main.FindObject("Menu "), nullptr);
    EXPECT_EQ(main.FindObject(""), nullptr);
}

TEST(Registry, SameNameIgnoringCase)
{
    // The sharp s equals "SS", so folding can change the number of letters. Bytes that are not
    // valid UTF-8 must be equal themselves, while the letters beside them still ignore case. The
    // names with a zero byte are built with their length, as a plain literal would end there. One
    // literal is split so that the "e" is not taken into the hex escape.
    const struct {
        std::string A, B;
        bool Same;
    } cases[] = {
        {"Main Web", "MAIN WEB", true}, {"a", "b", false}, {"", "", true}, {"ab", "abc", false},
        {"Stra\xC3\x9F" "e", "STRASSE", true}, {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true},
        {"a\xFF", "A\xFF", true}, {"a\xFF", "a\xFE", false},
        {std::string("a\0b", 3), std::string("A\0B", 3), true}, {std::string("a\0b", 3), "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameNameIgnoringCase(c.A, c.B), c.Same) << c.A << " / " << c.B;
}

TEST(Registry, NameActsOnlyAtTheFirstReading)
{
    TWXFabrikor main;
    main.LoadLines(WithHeader({"Object=Label", "Name=L", "end"}));
    TXWyv* label = main.FindObject("L");
    // The block is replayed directly on the element, without a state. The index starts at the
    // "Object" line and is left on the "end" line, here 2, for the caller to go on from.
    const TLines replay{"Object=Label", "Name=Other", "end"};
    size_t index = 0;
    label->ReadBlock(replay, index, ModeState);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(label->ElementName, "L");
    EXPECT_EQ(main.FindObject("Other"), nullptr);
    // The two fixed elements and the label; a replayed Name line adds no entry.
    EXPECT_EQ(main.Elements.Count(), 3u);
}

// A panel and a label whose parent controls are real widgets.
class TWidgetPanel : public TXPanel {
public:
    // The widget is only borrowed and must outlive the panel. Returning it from ParentControl lets
    // the lookup be checked by pointer, whatever window the base class has.
    TWidgetPanel(TWXFabrikor& owner, GtkWidget* widget) : TXPanel(owner), m_widget(widget) { }
    GtkWidget* ParentControl() override { return m_widget; }

private:
    GtkWidget* m_widget;
};

// Replaces only the making of panels and leaves the other kinds to the base factory. All panels it
// makes share the one widget.
class TWidgetFactory : public TElementFactory {
public:
    explicit TWidgetFactory(GtkWidget* widget) : m_widget(widget) { }
    std::unique_ptr<TXPanel> MakePanel(TWXFabrikor& owner) override
    {
        return std::make_unique<TWidgetPanel>(owner, m_widget);
    }

private:
    GtkWidget* m_widget;
};

class ParentLookup : public testing::Test {
protected:
    // refSink gives the fixture a reference of its own, also for the fixed container, which is
    // never put into a window and would otherwise stay floating.
    void SetUp() override
    {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        Window = GObjectPtr<GtkWidget>::refSink(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        Web = GObjectPtr<GtkWidget>::refSink(gtk_fixed_new());
        PanelWindow = GObjectPtr<GtkWidget>::refSink(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    }
    void TearDown() override
    {
        // GTK keeps its own reference to a toplevel until it is destroyed, so dropping the
        // fixture's pointer would not be enough. The null check covers a SetUp that stopped early,
        // since TearDown runs then too.
        for (GtkWidget* w : {Window.get(), PanelWindow.get()})
            if (w)
                gtk_widget_destroy(w);
    }

    GObjectPtr<GtkWidget> Window;
    GObjectPtr<GtkWidget> Web;
    GObjectPtr<GtkWidget> PanelWindow;
};

TEST_F(ParentLookup, FixedNamesCountOnlyWhenWrittenExactly)
{
    TWXFabrikor main(std::make_unique<TWidgetFactory>(PanelWindow.get()));
    // No main window is built here, so the two widgets behind the fixed names are set by hand.
    main.WindowWidget = Window.get();
    main.WebWidget = Web.get();
    main.LoadLines(WithHeader({"Object=Panel", "Name=Tools", "end", "Object=Label", "Name=Caption", "end"}));
    // The fixed names are compared letter by letter, unlike in FindObject, while a panel is still
    // found in any case. A label exists but offers no parent control, so it gives null just as an
    // unknown name does.
    const struct {
        const char* Name;
        GtkWidget* Parent;
    } cases[] = {
        {"Main Web", Web.get()}, {"Main Dialog", Window.get()},
        {"main web", nullptr}, {"MAIN DIALOG", nullptr}, {"Main Web ", nullptr},
        {"Tools", PanelWindow.get()}, {"tools", PanelWindow.get()},
        {"Caption", nullptr}, {"Nobody", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(main.FindParentControl(c.Name), c.Parent) << c.Name;
}

TEST_F(ParentLookup, FixedNamesGiveNothingBeforeTheWindowExists)
{
    TWXFabrikor main;
    EXPECT_EQ(main.FindParentControl("Main Web"), nullptr);
    EXPECT_EQ(main.FindParentControl("Main Dialog"), nullptr);
}

}
}
