// The image button: its name counter, its flags and pictures, and real pointer input.
#include <gtest/gtest.h>

#include "SkinTestUtils.h"
#include "platform/ProcessFolders.h"
#include "skinwin/UWyvForm.h"
#include "skinwin/WyvButton.h"
#include "support/GtkTestUtils.h"
#include "support/XPointer.h"

// After the test framework: the X headers define names that it uses.
#include <gdk/gdkx.h>
#include "support/ScratchDir.h"

namespace fab::test {
namespace {

// Opaque ARGB values. Each test picture is filled with one of them, so a single pixel read from
// the screen tells which picture the button shows.
constexpr TColor32 Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu, Grey = 0xFF808080u;

// Each test gets its own four picture files and a new button that refers to them by bare names,
// resolved through BaseDir. The button is not enabled here: tests call SetEnabled themselves,
// because that call picks the first picture and with it the size.
class ButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        m_savedBase = BaseDir;
        // The closing slash is part of the value, since file names are appended to it directly, as
        // in BaseDir + "normal.bmp".
        BaseDir = m_dir.path().string() + "/";
        SaveBmp(TBitmap32(40, 20, Red), m_dir.path() / "normal.bmp");
        SaveBmp(TBitmap32(40, 20, Green), m_dir.path() / "over.bmp");
        // The pressed picture is larger than the other three, so a press also shows in the size of
        // the button, 50 x 24 instead of 40 x 20.
        SaveBmp(TBitmap32(50, 24, Blue), m_dir.path() / "pressed.bmp");
        SaveBmp(TBitmap32(40, 20, Grey), m_dir.path() / "disabled.bmp");
        button = std::make_unique<TWyvButton>();
        button->ImageNormal = "normal.bmp";
        button->ImageOver = "over.bmp";
        button->ImagePressed = "pressed.bmp";
        button->ImageDisabled = "disabled.bmp";
        button->OnClick = [this] { ++clicks; };
    }
    // The button goes first, then the shared cache is emptied. One purge keeps entries asked for
    // three times or more and sets their counts to zero; the second drops those too. Otherwise the
    // next test, which uses the same bare names in another folder, could be given this test's
    // pictures.
    void TearDown() override
    {
        button.reset();
        BaseDir = m_savedBase;
        MediaList().Purge();
        MediaList().Purge();
    }
    // The enabled button at (30, 40) of a shown window at (500, 400) on the screen.
    void ShowEnabledOn(TWyvForm& form)
    {
        form.SetBounds(500, 400, 200, 120);
        // The 1 x 1 size is a placeholder: enabling loads the normal picture and the button takes
        // its 40 x 20. It then covers x 30 to 69 and y 40 to 59 of the form.
        button->SetBounds(30, 40, 1, 1);
        button->SetParent(GTK_WIDGET(form.Client()));
        button->SetEnabled(true);
        button->Show();
        form.Show();
        // Screen grabs and pointer moves need the window on the screen, so nothing returns to the
        // test before it is mapped.
        WaitMapped(form.Widget());
    }
    // Gives the file name without its folder. With no slash in the name, find_last_of returns
    // npos, and npos + 1 wraps to 0, so the whole name comes back.
    std::string Showing() const
    {
        const std::string& file = button->Graphic->FileName();
        return file.substr(file.find_last_of('/') + 1);
    }

    ScratchDir m_dir;
    std::string m_savedBase;
    // Held by pointer so that it can be made after GTK is ready and destroyed in TearDown before
    // the cache is purged.
    std::unique_ptr<TWyvButton> button;
    int clicks = 0;
};

// The counter belongs to the process and other tests may have moved it, so the first name is read
// and the rest are checked relative to it. If the first is "Wyvrax12", the next call gives 13 and
// the two buttons take 14 and 15, one number each.
TEST(ButtonName, RunsOnAcrossTheProcess)
{
    ASSERT_TRUE(EnsureGtk());
    const std::string first = NewComponentName();
    ASSERT_EQ(first.rfind("Wyvrax", 0), 0u);
    // The prefix is six characters long, and what follows must be the number. The assertion before
    // it keeps stoi from being given some other text.
    const int n = std::stoi(first.substr(6));
    EXPECT_EQ(NewComponentName(), "Wyvrax" + std::to_string(n + 1));
    TWyvButton a, b;
    EXPECT_EQ(a.Name, "Wyvrax" + std::to_string(n + 2));
    EXPECT_EQ(b.Name, "Wyvrax" + std::to_string(n + 3));
}

// One button goes through the whole table, so each step starts from the state the one before it
// left. A step cannot be moved or removed without checking those after it.
TEST_F(ButtonTest, TransitionsThroughThePictures)
{
    button->SetBounds(7, 9, 1, 1);
    button->SetEnabled(true);
    EXPECT_EQ(Showing(), "normal.bmp");
    EXPECT_EQ(button->Graphic->FileName(), BaseDir + "normal.bmp") << "taken from the base folder";
    EXPECT_EQ(std::make_pair(button->Width(), button->Height()), std::make_pair(40, 20));

    // The clicks value is the running total after the step, not the number of clicks the step
    // adds.
    struct Step { const char* what; std::function<void()> act; const char* picture; int clicks; };
    TZSurface& surface = *button;
    // Points are relative to the button. A release at x 60 is outside even the 50 wide pressed
    // picture. At x 40 it is just outside the 40 wide over picture, whose last column is 39.
    // Leaving with the left button held keeps the pressed picture, while leaving after a right
    // press goes back to normal.
    const Step steps[] = {
        { "enter", [&] { surface.MouseEnter(); }, "over.bmp", 0 },
        { "press", [&] { surface.MouseDown(TMouseButton::mbLeft, 0, 5, 5); }, "pressed.bmp", 0 },
        { "release inside", [&] { surface.MouseUp(TMouseButton::mbLeft, 0, 5, 5); }, "over.bmp", 1 },
        { "press again", [&] { surface.MouseDown(TMouseButton::mbLeft, 0, 5, 5); }, "pressed.bmp", 1 },
        { "leave holding", [&] { surface.MouseLeave(); }, "pressed.bmp", 1 },
        { "come back holding", [&] { surface.MouseEnter(); }, "over.bmp", 1 },
        { "release after coming back", [&] { surface.MouseUp(TMouseButton::mbLeft, 0, 5, 5); }, "over.bmp", 2 },
        { "press, leave", [&] { surface.MouseDown(TMouseButton::mbLeft, 0, 5, 5); surface.MouseLeave(); }, "pressed.bmp", 2 },
        { "release outside", [&] { surface.MouseUp(TMouseButton::mbLeft, 0, 60, 5); }, "normal.bmp", 2 },
        { "enter", [&] { surface.MouseEnter(); }, "over.bmp", 2 },
        { "right press", [&] { surface.MouseDown(TMouseButton::mbRight, 0, 1, 1); }, "pressed.bmp", 2 },
        { "leave with right", [&] { surface.MouseLeave(); }, "normal.bmp", 2 },
        { "right release outside", [&] { surface.MouseUp(TMouseButton::mbRight, 0, 60, 5); }, "normal.bmp", 2 },
        { "enter", [&] { surface.MouseEnter(); }, "over.bmp", 2 },
        { "release at right edge", [&] { surface.MouseUp(TMouseButton::mbLeft, 0, 40, 0); }, "normal.bmp", 2 },
        // The right button comes and goes while the left one holds the press.
        { "left press", [&] { surface.MouseEnter(); surface.MouseDown(TMouseButton::mbLeft, 0, 5, 5); }, "pressed.bmp", 2 },
        { "right press and release", [&] { surface.MouseDown(TMouseButton::mbRight, 0, 5, 5); surface.MouseUp(TMouseButton::mbRight, 0, 5, 5); }, "over.bmp", 2 },
        { "leave, left still held", [&] { surface.MouseLeave(); }, "pressed.bmp", 2 },
        { "back, left release", [&] { surface.MouseEnter(); surface.MouseUp(TMouseButton::mbLeft, 0, 5, 5); }, "over.bmp", 3 },
        // The second press of a double click is reported as the double click after the press.
        { "double click", [&] {
              // Five calls make up one double click, with two presses and two releases, yet the
              // total goes only from 3 to 4: the first release counts and the second does not.
              surface.MouseDown(TMouseButton::mbLeft, 0, 5, 5);
              surface.MouseUp(TMouseButton::mbLeft, 0, 5, 5);
              surface.MouseDown(TMouseButton::mbLeft, 0, 5, 5);
              surface.MouseDoubleClick(TMouseButton::mbLeft);
              surface.MouseUp(TMouseButton::mbLeft, 0, 5, 5);
          }, "over.bmp", 4 },
    };
    // The checks do not stop the test, so one wrong step is reported by its name and the later
    // ones still run.
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(Showing(), s.picture) << s.what;
        EXPECT_EQ(clicks, s.clicks) << s.what;
    }
    EXPECT_EQ(std::make_pair(button->Left(), button->Top()), std::make_pair(7, 9)) << "resizing keeps the place";
}

// Calls the press handler directly, without an enter before it. Both the widget and the bitmap it
// draws into must take the size of the pressed picture.
TEST_F(ButtonTest, PressedPictureResizesTheButton)
{
    button->SetEnabled(true);
    button->BDown(TMouseButton::mbLeft, 0, 1, 1, nullptr);
    EXPECT_EQ(std::make_pair(button->Width(), button->Height()), std::make_pair(50, 24));
    EXPECT_EQ(button->Bitmap.Width(), 50);
}

TEST_F(ButtonTest, DisabledIgnoresTheMouse)
{
    button->SetEnabled(false);
    EXPECT_EQ(Showing(), "disabled.bmp");
    button->MouseEnter();
    button->MouseDown(TMouseButton::mbLeft, 0, 1, 1);
    button->MouseUp(TMouseButton::mbLeft, 0, 1, 1);
    EXPECT_EQ(Showing(), "disabled.bmp");
    EXPECT_EQ(clicks, 0);
    // The pointer enters while the button is disabled. Enabling it then must not use that enter to
    // show the over picture.
    button->MouseEnter();
    button->SetEnabled(true);
    EXPECT_EQ(Showing(), "normal.bmp") << "enabling shows Normal even under the pointer";
}

// SetEnabled(true) on a button that is already enabled still has an effect: it puts the normal
// picture back while the pointer is inside. The over picture returns only with the next enter.
TEST_F(ButtonTest, EnablingUnderThePointerShowsNormalUntilThePointerComesBack)
{
    button->SetEnabled(true);
    TZSurface& surface = *button;
    struct Step { const char* what; std::function<void()> act; const char* picture; };
    const Step steps[] = {
        { "enter", [&] { surface.MouseEnter(); }, "over.bmp" },
        { "enabled again", [&] { button->SetEnabled(true); }, "normal.bmp" },
        { "leave", [&] { surface.MouseLeave(); }, "normal.bmp" },
        { "enter again", [&] { surface.MouseEnter(); }, "over.bmp" },
        { "disabled", [&] { button->SetEnabled(false); }, "disabled.bmp" },
        { "enabled", [&] { button->SetEnabled(true); }, "normal.bmp" },
        { "leave after enabling", [&] { surface.MouseLeave(); }, "normal.bmp" },
        { "back", [&] { surface.MouseEnter(); }, "over.bmp" },
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(Showing(), s.picture) << s.what;
    }
}

TEST_F(ButtonTest, EnabledUnderTheRealPointerItShowsNormalUntilThePointerComesBack)
{
    TWyvForm form;
    ShowEnabledOn(form);
    // Polls the screen itself, not the button's state, until the pixel has the colour or the time
    // limit of 2000 runs out. The point is (35, 45) in the form, which is (5, 5) in the button.
    const auto shows = [](TColor32 colour) {
        return SpinUntil([&] { return GrabScreen(500 + 35, 400 + 45, 1, 1).Pixel(0, 0) == colour; }, 2000);
    };
    PointerMove(500 + 35, 400 + 45);
    ASSERT_TRUE(shows(Green));
    button->SetEnabled(false);
    ASSERT_TRUE(shows(Grey));
    button->SetEnabled(true);
    EXPECT_TRUE(shows(Red)) << "Normal while the pointer stays";
    EXPECT_EQ(Showing(), "normal.bmp");
    // This point is still inside the 200 x 120 form but outside the button, so the second move
    // brings a new enter.
    PointerMove(500 + 150, 400 + 100);
    PointerMove(500 + 36, 400 + 46);
    EXPECT_TRUE(shows(Green)) << "Over once the pointer comes back";
    // Parks the pointer in the corner of the screen, away from where the next test shows its
    // window. A window that opened under the pointer could start with the over picture.
    PointerMove(0, 0);
}

TEST_F(ButtonTest, SameFileCausesNoReloadAndEmptyNameKeepsThePicture)
{
    button->ImageOver = "normal.bmp";
    button->ImagePressed.clear();
    button->SetEnabled(true);
    int changes = 0;
    // The counter is attached after enabling, so the first load of the normal picture is not
    // counted. Over then names the file already shown and pressed names none, and neither may
    // report a change.
    button->Graphic->OnChange = [&] { ++changes; };
    button->BEnter();
    button->BDown(TMouseButton::mbLeft, 0, 1, 1, nullptr);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Showing(), "normal.bmp");
}

// The button takes the size of whatever picture it is given, here the 100 x 100 fallback of the
// image cache.
TEST_F(ButtonTest, MissingPictureShowsTheFallbackSize)
{
    button->ImageNormal = "nothing-here.bmp";
    button->SetEnabled(true);
    EXPECT_EQ(std::make_pair(button->Width(), button->Height()), std::make_pair(100, 100));
}

TEST_F(ButtonTest, FollowsRealPointerEvents)
{
    TWyvForm form;
    ShowEnabledOn(form);
    // Waits for the window to be drawn before grabbing, since a changed picture reaches the screen
    // only with the next frame.
    auto screenPixel = [&] {
        WaitDrawn(form.Widget());
        return GrabScreen(500 + 35, 400 + 45, 1, 1).Pixel(0, 0);
    };
    ASSERT_EQ(screenPixel(), Red);

    PointerMove(500 + 35, 400 + 45);
    // The result of the wait is not checked. After a timeout the expectation below fails and
    // prints the picture that was really showing.
    SpinUntil([&] { return Showing() == "over.bmp"; }, 1000);
    EXPECT_EQ(Showing(), "over.bmp");
    EXPECT_EQ(screenPixel(), Green);
    PointerButton(1, true);
    SpinUntil([&] { return Showing() == "pressed.bmp"; }, 1000);
    EXPECT_EQ(Showing(), "pressed.bmp");
    EXPECT_EQ(button->Width(), 50);
    EXPECT_EQ(screenPixel(), Blue);
    PointerButton(1, false);
    SpinUntil([&] { return clicks == 1; }, 1000);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Showing(), "over.bmp");

    // A press soon after a release would be the second of a double click: this wait is the
    // desktop's double-click time itself.
    auto afterDoubleClickTime = [] { SpinFor(450); };

    // Pressed, dragged off and released outside: no click.
    afterDoubleClickTime();
    PointerButton(1, true);
    PointerMove(500 + 150, 400 + 100);
    EXPECT_EQ(Showing(), "pressed.bmp");
    PointerButton(1, false);
    SpinUntil([&] { return Showing() == "normal.bmp"; }, 1000);
    EXPECT_EQ(Showing(), "normal.bmp");
    EXPECT_EQ(clicks, 1);

    // Dragged off and back while held: Over again, and the release there clicks.
    PointerMove(500 + 35, 400 + 45);
    afterDoubleClickTime();
    PointerButton(1, true);
    PointerMove(500 + 150, 400 + 100);
    PointerMove(500 + 36, 400 + 46);
    SpinUntil([&] { return Showing() == "over.bmp"; }, 1000);
    EXPECT_EQ(Showing(), "over.bmp");
    PointerButton(1, false);
    SpinUntil([&] { return clicks == 2; }, 1000);
    EXPECT_EQ(clicks, 2);

    // One double click is one click, as the desktop's own buttons count it.
    afterDoubleClickTime();
    // The wait ends as soon as the count reaches 3, so a click too many would pass here. The last
    // check of the count, after more input, catches it.
    DoubleClickAt(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), 500 + 35, 400 + 45);
    EXPECT_TRUE(SpinUntil([&] { return clicks == 3; }, 1000));

    // The button holds the mouse from a right press until its release, which it gets over
    // the form too; the form gets the presses after it.
    int formPresses = 0, formReleases = 0;
    form.OnMouseDown = [&](TMouseButton, TShiftState, int32_t, int32_t, TCustomLayer*) { ++formPresses; };
    form.OnMouseUp = [&](TMouseButton, TShiftState, int32_t, int32_t, TCustomLayer*) { ++formReleases; };
    afterDoubleClickTime();
    // Button 3 is the right one. It is pressed over the button and released over the form, where
    // the pointer then stays for the left press that follows.
    PointerButton(3, true);
    PointerMove(500 + 150, 400 + 100);
    PointerButton(3, false);
    SpinUntil([&] { return Showing() == "normal.bmp"; }, 1000);
    EXPECT_EQ(Showing(), "normal.bmp") << "the release outside reached the button";
    EXPECT_EQ(formReleases, 0);
    PointerButton(1, true);
    PointerButton(1, false);
    SpinUntil([&] { return formReleases == 1; }, 1000);
    EXPECT_EQ(std::make_pair(formPresses, formReleases), std::make_pair(1, 1)) << "no grab was left behind";
    EXPECT_EQ(clicks, 3) << "the double click was one click, and the presses after it none";
    PointerMove(0, 0);
}

}
}
