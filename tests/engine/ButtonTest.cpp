// Buttons: the placement rule, the anchors from "Alignment", and the element's keys and
// handlers on its real image button (pointer input as the drawing surface delivers it).
#include "support/SkinFixtureFiles.h"
#include "support/GtkTestUtils.h"
#include "support/RecordingElements.h"
#include "support/ScratchDir.h"
#include "engine/Action.h"
#include "engine/Button.h"
#include "platform/ProcessFolders.h"
#include "platform/SoundOutput.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace fab {
namespace {

// Checks the button's geometry with plain numbers first, then loads buttons from description lines
// and drives their real image button. A click goes through MouseDown and MouseUp of the image
// button to the element's handler, which runs the action, and the recording main window logs the
// command. TakeLog empties that log, so each check sees what happened since the last one. GTK has
// to be started before an element is made. Load replaces the whole window, which ends the life of
// a button returned earlier.
TEST(ButtonPlacement, ShiftsByTheGrowthOnEveryAxisWithoutItsNearAnchor)
{
    struct Case {
        const char* alignment;
        TPoint place;
    };
    // Design position (10, 20) on a window grown by 100 x 50.
    const Case cases[] = {
        {"right,bottom", {110, 70}},
        {"topleft", {10, 20}},
        {"", {110, 70}},
        {"left", {10, 70}},
        {"top right", {110, 20}},
        {"leftrighttopbottom", {10, 20}},
        {"Left,Top", {110, 70}},
    };
    // "left" holds x at 10 and lets y move by the growth: 20 + 50 = 70. "Left,Top" matches no word
    // because of its capitals, so both axes move, just as with an empty text.
    for (const auto& c : cases)
        EXPECT_EQ(ButtonPlacement(10, 20, AnchorsFromAlignment(c.alignment), 100, 50), c.place) << c.alignment;
    // A default TAnchors is not the same as the anchors of an empty Alignment: the default holds
    // left and top, the empty text sets no anchor at all.
    EXPECT_EQ(ButtonPlacement(10, 20, TAnchors{}, 100, 50), (TPoint{10, 20})) << "without Alignment: left and top";
    EXPECT_EQ(ButtonPlacement(10, 20, AnchorsFromAlignment(""), 0, 0), (TPoint{10, 20})) << "on a panel";
}

TEST(Anchors, EachWordSetsItsAnchorWhereverItStandsCaseIncluded)
{
    struct Case {
        const char* alignment;
        TAnchors anchors;
    };
    // The third flag is right and the fourth is bottom. Words are found as parts of the text, so
    // "xxrightxx" sets right and no separator is needed.
    const Case cases[] = {
        {"", {false, false, false, false}},
        {"leftrighttopbottom", {true, true, true, true}},
        {"bottom", {false, false, false, true}},
        {"xxrightxx", {false, false, true, false}},
        {"Right Bottom", {false, false, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnchorsFromAlignment(c.alignment), c.anchors) << c.alignment;
}

TEST(Anchors, TheParentsNewSizeMovesOrStretchesTheControlPerAxis)
{
    // The parent grows by 100 and 50. With the far anchor alone the control moves: 30 + 100 = 130.
    // With both it stretches: 20 + 100 = 120. With neither its centre keeps its share of the
    // parent: x is 40 * 300 / 200 - 10 = 50, and y is 45 * 150 / 100 - 5 = 62.5, expected as 63.
    struct Case {
        const char* alignment;
        TBounds bounds;
    };
    // A 20 x 10 control at (30, 40) in a 200 x 100 parent that grows to 300 x 150.
    const Case cases[] = {
        {"left,top", {30, 40, 20, 10}},
        {"right,bottom", {130, 90, 20, 10}},
        {"left,right,top,bottom", {30, 40, 120, 60}},
        {"", {50, 63, 20, 10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnchoredBounds({30, 40, 20, 10}, 200, 100, AnchorsFromAlignment(c.alignment), 300, 150), c.bounds)
            << c.alignment;
    }
}

class ButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no widget is made without
        // GTK.
        ASSERT_TRUE(test::EnsureGtk());
        // BaseDir outlives the fixture object, so TearDown has to clear it or later tests would
        // look into a deleted folder. The path ends with a slash.
        BaseDir = m_dir.path().string() + "/";
    }
    void TearDown() override { BaseDir.clear(); }

    TXButton& Load(const TLines& body)
    {
        // A fresh main window for every description, so that "B" is the button just read.
        m_mainHolder = std::make_unique<test::TRecordingMain>();
        m_mainHolder->Load(body);
        auto* button = dynamic_cast<TXButton*>(m_main().Main->FindObject("B"));
        EXPECT_TRUE(button && button->ImageButton);
        return *button;
    }

    // Presses and releases at the same point inside the button, which is what makes it a click.
    static void Click(TXButton& b, TMouseButton which = TMouseButton::mbLeft)
    {
        b.ImageButton->MouseDown(which, 0, 5, 5);
        b.ImageButton->MouseUp(which, 0, 5, 5);
    }

    test::TRecordingMain& m_main() { return *m_mainHolder; }

    // Declared before the window, so it is destroyed after it and the folder exists as long as the
    // elements do.
    test::ScratchDir m_dir;
    std::unique_ptr<test::TRecordingMain> m_mainHolder;
};

TEST_F(ButtonTest, AClickRunsTheActionOnceOnReleaseOverTheButton)
{
    TXButton& b = Load({"Object=Button", "Name=B", "Object=Action", "Target=Main Web", "Command=Back", "end", "end"});
    b.ImageButton->MouseDown(TMouseButton::mbLeft, 0, 5, 5);
    EXPECT_TRUE(m_main().TakeLog().empty()) << "nothing on the press";
    b.ImageButton->MouseUp(TMouseButton::mbLeft, 0, 5, 5);
    EXPECT_EQ(m_main().TakeLog(), (test::TCommandLog{"Main Web.GoBack()"}));
    b.ImageButton->MouseDown(TMouseButton::mbLeft, 0, 5, 5);
    // x = -1 lies just left of the button, so the press is given up and no command runs.
    b.ImageButton->MouseUp(TMouseButton::mbLeft, 0, -1, 5);
    EXPECT_TRUE(m_main().TakeLog().empty()) << "released outside";
}

TEST_F(ButtonTest, AnElementNamingTheButtonAsParentFindsItsImageButton)
{
    TXButton& b = Load({"Object=Button", "Name=B", "end"});
    // The name is matched without regard to case: "b" finds B.
    EXPECT_EQ(m_main().Main->FindParentControl("b"), b.ImageButton->Widget());
}

TEST_F(ButtonTest, MoveAndResizeRunOnThePressOfAnyMouseButtonAndShowNoPressedPicture)
{
    for (const char* command : {"Move", "Resize"}) {
        SCOPED_TRACE(command);
        TXButton& b = Load({"Object=Button", "Name=B", "Object=Action", "Target=Main Dialog",
                            std::string("Command=") + command, "end", "end"});
        const std::string expected = std::string("Main Dialog.Start") + command + "()";
        for (auto which : {TMouseButton::mbLeft, TMouseButton::mbRight}) {
            b.ImageButton->MouseDown(which, 0, 5, 5);
            EXPECT_FALSE(b.ImageButton->Pressed());
            b.ImageButton->MouseUp(which, 0, 5, 5);
            // Taken after press and release together, so a second run on the release would fail
            // here.
            EXPECT_EQ(m_main().TakeLog(), (test::TCommandLog{expected})) << "once, on the press";
        }
        // The next command loads a new button, so this does not carry over to it.
        b.SetButtonEnabled(false);
        b.ImageButton->MouseDown(TMouseButton::mbLeft, 0, 5, 5);
        EXPECT_TRUE(m_main().TakeLog().empty()) << "a disabled button ignores the mouse";
    }
}

TEST_F(ButtonTest, AStateThatChangesTheCommandChangesTheEventThatRunsIt)
{
    // The state describes B again with another action. Move belongs to the press and Back to the
    // release, so the handlers have to be set anew when the command changes, not just when the
    // button is first read.
    TXButton& b = Load({"Object=Button", "Name=B", "Object=Action", "Target=Main Dialog", "Command=Move", "end",
                        "end", "Object=State", "Name=S", "Object=Button", "Name=B", "Object=Action",
                        "Target=Main Web", "Command=Back", "end", "end", "endState"});
    m_main().Main->SetState("S");
    b.ImageButton->MouseDown(TMouseButton::mbLeft, 0, 5, 5);
    EXPECT_TRUE(m_main().TakeLog().empty());
    EXPECT_TRUE(b.ImageButton->Pressed()) << "the image button's own press handling is back";
    b.ImageButton->MouseUp(TMouseButton::mbLeft, 0, 5, 5);
    EXPECT_EQ(m_main().TakeLog(), (test::TCommandLog{"Main Web.GoBack()"}));
}

TEST_F(ButtonTest, HintsAndVisibility)
{
    struct Case {
        const char* line;
        const char* tooltip;
        bool visible;
    };
    // Without a Visible line the button is shown, but once the line is there, nothing except
    // exactly "1" shows it. An empty hint means no tooltip at all, not an empty one.
    const Case cases[] = {
        {"Hint=", nullptr, true},
        {"Hint=Go back", "Go back", true},
        {"Visible=1", nullptr, true},
        {"Visible=0", nullptr, false},
        {"Visible=true", nullptr, false},
        {"Visible=", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TXButton& b = Load({"Object=Button", "Name=B", c.line, "end"});
        GtkWidget* w = b.ImageButton->Widget();
        // GTK returns a new string that the caller must free, or null; g_free accepts both.
        gchar* tooltip = gtk_widget_get_tooltip_text(w);
        // Compares the characters and copes with null on either side, where EXPECT_EQ would
        // compare addresses.
        EXPECT_STREQ(tooltip, c.tooltip);
        g_free(tooltip);
        EXPECT_EQ(gtk_widget_get_has_tooltip(w), c.tooltip != nullptr);
        EXPECT_EQ(b.ImageButton->Visible(), c.visible);
    }
}

TEST_F(ButtonTest, TheClickSoundIsFoundInTheBaseFolderOnceAndKeptByItsFullName)
{
    // The name on disk differs from the description in case and in the kind of slash, so the
    // lookup has to bridge both.
    m_dir.write("Sounds/click.wav", test::SilentWave(50));
    SoundOutput& sound = SoundOutput::Instance();
    TXButton& b = Load({"Object=Button", "Name=B", "Sound=Sounds\\Click.wav", "end"});
    EXPECT_EQ(b.Sound, "Sounds\\Click.wav");
    // The sound output is shared by the whole process and ends a sound some time after the click.
    // Comparing with an earlier count works whatever was played before.
    const int before = sound.EndCount();
    Click(b);
    EXPECT_EQ(b.Player.WaveName, m_dir.path().string() + "/Sounds/click.wav");
    EXPECT_TRUE(test::SpinUntil([&] { return sound.EndCount() > before; })) << "the sound played";
    EXPECT_TRUE(m_main().TakeLog().empty()) << "a button without an action only plays its sound";
}

TEST_F(ButtonTest, NoSoundAnEmptyNameAndAMissingFileAreSilent)
{
    // "Top=1" is the case of a button that has no Sound line at all.
    for (const char* line : {"Sound=<NoSound>", "Sound=", "Sound=Sounds\\missing.wav", "Top=1"}) {
        SCOPED_TRACE(line);
        TXButton& b = Load({"Object=Button", "Name=B", line, "end"});
        const std::string before = b.Player.WaveName;
        Click(b);
        EXPECT_EQ(b.Player.WaveName, before);
        EXPECT_FALSE(SoundOutput::Instance().Playing());
    }
}

TEST_F(ButtonTest, AStateEnablesTheButtonsTheBrowserDisabled)
{
    TXButton& b = Load({"Object=Button", "Name=B", "Object=Action", "Target=Main Web", "Command=Back", "end", "end",
                        "Object=Button", "Name=F", "Object=Action", "Target=Main Web", "Command=Forward", "end",
                        "end", "Object=State", "Name=S", "Object=Button", "Name=B", "end", "endState"});
    auto* forward = dynamic_cast<TXButton*>(m_main().Main->FindObject("F"));
    // Disables by target and command, not by name, so F with its Forward command has to stay
    // enabled.
    EnableCommandButtons(*m_main().Main, "Main Web", "Back", false);
    EXPECT_FALSE(b.ImageButton->Enabled());
    EXPECT_TRUE(forward->ImageButton->Enabled()) << "only the buttons of that command";
    Click(b);
    EXPECT_TRUE(m_main().TakeLog().empty());
    // The state mentions B without any key. Being named there is enough to enable it again.
    m_main().Main->SetState("S");
    EXPECT_TRUE(b.ImageButton->Enabled());
}

TEST(ButtonWithoutParent, APictureMakesTheFirstReadingFailAndNoPictureLeavesItUnshown)
{
    ASSERT_TRUE(test::EnsureGtk());
    TWXFabrikor main;
    const TLines withMask{"[x]", "", "Object=Button", "Name=B", "Mask=Graphics\\b.bmp", "end"};
    try {
        main.LoadLines(withMask);
        FAIL() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_NE(std::string(e.what()).find("hat kein übergeordnetes Fenster"), std::string::npos) << e.what();
        // rfind with position 0 can match at the very start and nowhere else, so this asks whether
        // the message begins with the text.
        EXPECT_EQ(std::string(e.what()).rfind("Element 'Wyvrax", 0), 0u) << e.what();
    }
    TWXFabrikor other;
    // No element is called Nowhere, so the button is made without a parent. With no picture to
    // load this raises no error.
    other.LoadLines({"[x]", "", "Object=Button", "Name=B", "Parent=Nowhere", "end"});
    auto* button = dynamic_cast<TXButton*>(other.FindObject("B"));
    ASSERT_TRUE(button && button->ImageButton);
    EXPECT_EQ(button->ImageButton->Parent(), nullptr);
    EXPECT_FALSE(gtk_widget_get_mapped(button->ImageButton->Widget()));
}

}
}
