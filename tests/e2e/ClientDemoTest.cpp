// The demo as a user meets it, with the network out of reach: the welcome
// screen, DEMO, the main menu, a sub menu, a room, a switch, back home. The
// client runs through a launcher whose seccomp filter kills it on any
// internet socket, so a run that touched the network would fail here.
#include "tests/e2e/ClientScreens.h"

namespace {

using e2e::ClientProcess;
using e2e::Shot;

class ClientDemoTest : public ::testing::TestWithParam<e2e::ScreenSize> {};

TEST_P(ClientDemoTest, WelcomeDemoMenuRoomSwitchAndHomeWithoutNetwork) {
  const e2e::ScreenSize size = GetParam();
  const std::string tag = std::to_string(size.width) + "x" + std::to_string(size.height);
  const std::string home = e2e::FreshConfigHome("demo-" + tag);
  e2e::WriteWindowSize(home, size.width, size.height);
  e2e::Layout layout(size.width, size.height);
  const bool welcome = e2e::WelcomePicturesExist();
  if (!welcome) {
    e2e::WriteSettings(home, false, false);
    e2e::WriteLogin(home, "demo", "jobytohz", "halvtin");
  }

  ClientProcess client({ZV_NONET_LAUNCHER, std::string(ZV_BIN_DIR) + "/zvclient"}, home,
                       home + "/stderr.txt");
  ASSERT_TRUE(client.Started());
  e2e::ClientScreen screen;
  ASSERT_TRUE(screen.Find());
  screen.PlaceAt(size.placeX, size.placeY);
  Shot shot;

  // Welcome: the DEMO button's light face. (Without the welcome's pictures
  // the screen cannot show; a saved login to "demo" goes the same way.)
  const e2e::Rect demo = layout.WelcomeButton(1);
  if (welcome) {
    ASSERT_TRUE(screen.WaitFor([&](const Shot& s) { return e2e::LooksLightButton(s, demo); }, &shot))
        << client.Stderr();
    e2e::SaveScreen(shot, "welcome", tag);
    screen.Click(demo.CentreX(), demo.CentreY());
  }

  // The main menu: the settings button and the third cell ("Upstairs").
  const e2e::Rect upstairs = layout.MainMenuCell(2);
  ASSERT_TRUE(screen.WaitFor([&](const Shot& s) {
    return (!welcome || !e2e::LooksLightButton(s, demo)) && e2e::HasContent(s, upstairs) &&
           e2e::MainMenuShown(s, layout);
  }, &shot)) << client.Stderr();
  ASSERT_TRUE(screen.WaitStill(&shot));
  e2e::SaveScreen(shot, "main-menu", tag);

  // Upstairs: the menu collapses and the sub menu drops in.
  screen.Click(upstairs.CentreX(), upstairs.CentreY());
  const e2e::Rect bedroom = layout.SubMenuCell(0, 3);
  ASSERT_TRUE(screen.WaitFor([&](const Shot& s) {
    return e2e::HasContent(s, layout.BackButton()) && e2e::HasContent(s, bedroom);
  }, &shot)) << client.Stderr();
  ASSERT_TRUE(screen.WaitStill(&shot));
  e2e::SaveScreen(shot, "sub-menu", tag);

  // The bedroom window, its first row a switch.
  screen.Click(bedroom.CentreX(), bedroom.CentreY());
  const e2e::Rect lamp = layout.RowControl(0);
  ASSERT_TRUE(screen.WaitFor([&](const Shot& s) { return e2e::HasContent(s, lamp); }, &shot))
      << client.Stderr();
  ASSERT_TRUE(screen.WaitStill(&shot));
  const Shot before = shot;
  e2e::SaveScreen(shot, "room", tag);
  screen.Click(lamp.CentreX(), lamp.CentreY());
  ASSERT_TRUE(screen.WaitFor([&](const Shot& s) { return e2e::Differs(s, before, lamp); }, &shot))
      << client.Stderr();
  ASSERT_TRUE(screen.WaitStill(&shot));
  e2e::SaveScreen(shot, "room-switch-on", tag);

  // Return: the strip leaves, the window goes and the menu is back in the
  // middle of the screen.
  const e2e::Rect back = layout.BackButton();
  screen.Click(back.CentreX(), back.CentreY());
  ASSERT_TRUE(screen.WaitFor([&](const Shot& s) {
    return !e2e::LooksStrip(s, layout.StripEdge()) && !e2e::HasContent(s, lamp) &&
           e2e::HasContent(s, layout.MainMenuCell(1));
  }, &shot)) << client.Stderr();
  ASSERT_TRUE(screen.WaitStill(&shot));
  e2e::SaveScreen(shot, "menu-home-again", tag);

  screen.Close();
  int status = 0;
  ASSERT_TRUE(client.Wait(&status)) << client.Stderr();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << client.Stderr();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  e2e::ExpectCleanReport(client.Stderr());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ClientDemoTest,
                         ::testing::Values(e2e::ScreenSize{320, 480, 900, 500},
                                           e2e::ScreenSize{480, 800, 700, 100}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
