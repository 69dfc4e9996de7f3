// uvoconf run as the user runs it, under Xvfb without a window manager: the
// dialog found by its title, typed into and clicked through XTest, and the
// window-size file it leaves behind. Each run saves a picture of what it saw
// under screenshots/ in the test's folder.

#include <X11/keysym.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/VSystem.h"
#include "base/VTagDocument.h"
#include "base/WindowSizeFile.h"
#include "tests/configurator/UvoconfHarness.h"

namespace {

using uvoconftest::Desktop;
using uvoconftest::Rect;
using uvoconftest::UvoconfProcess;
using uvoconftest::WaitUntil;

constexpr const char* kFormTitle = "uvo remote launch configurator";
constexpr uint32_t kSilver = 0xC0C0C0;

// Centres of the form's controls (left + width / 2, top + height / 2).
constexpr int kSaveX = 97 + 37, kSaveY = 119 + 12;
constexpr int kCancelX = 9 + 37, kCancelY = 119 + 12;
constexpr int kFullScreenX = 48 + 8, kFullScreenY = 88 + 8;
constexpr int kWidthEntryX = 48 + 18, kWidthEntryY = 28 + 10;
// A point of bare form, away from every control.
constexpr int kBareX = 160, kBareY = 60;

class UvoconfRun : public testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/zv_uvoconf_run_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_root = name;
        m_work = m_root + "/work";
        ASSERT_TRUE(VSystem::MakeDirChain(m_work));
        m_file = m_root + "/config/uvoremote/" + kWindowSizeFileName;
        // A blinking cursor would change the picture on its own.
        const std::string settings = "[Settings]\ngtk-cursor-blink=false\n";
        ASSERT_TRUE(VSystem::SaveFileAtomic(m_root + "/config/gtk-3.0/settings.ini",
                                            settings.data(), settings.size()));
    }
    void TearDown() override { VSystem::DeleteFolder(m_root, true); }

    std::map<std::string, std::string> UserEnv() const {
        return {{"XDG_CONFIG_HOME", m_root + "/config"}, {"HOME", m_root + "/home"}};
    }
    std::string FileBytes() const {
        std::string bytes;
        return VSystem::ReadWholeFile(m_file, &bytes, 1 << 20) ? bytes : std::string("(none)");
    }
    // The form, viewable and drawn (its bare background is silver).
    Window WaitForForm(UvoconfProcess& child) {
        Window form = 0;
        const bool up = WaitUntil([&] {
            form = m_desktop.Find(kFormTitle);
            return !child.Running() || (form && m_desktop.Pixel(form, kBareX, kBareY) == kSilver);
        });
        EXPECT_TRUE(up && form) << "the form did not appear";
        return form;
    }
    // The error box, viewable and drawn (its corner has the desktop's light
    // background, not what lay under it).
    Window WaitForError(UvoconfProcess& child) {
        Window box = 0;
        const auto light = [](uint32_t p) {
            return (p >> 16 & 0xFF) > 0xE0 && (p >> 8 & 0xFF) > 0xE0 && (p & 0xFF) > 0xE0;
        };
        WaitUntil([&] {
            box = m_desktop.Find("error");
            return !child.Running() || (box && light(m_desktop.Pixel(box, 3, 3)));
        });
        EXPECT_NE(box, 0u) << "no error box";
        return box;
    }
    void Screenshot(Window window, const std::string& name) {
        const std::string path = VSystem::CurrentDir() + "/screenshots/uvoconf_" + name + ".png";
        EXPECT_TRUE(m_desktop.SavePng(window, path)) << path;
    }
    // True when a dark pixel lies in the rectangle (a tick, text).
    bool DarkIn(Window window, int left, int top, int width, int height) {
        Rect size;
        const std::vector<uint32_t> now = m_desktop.Shot(window, &size);
        for (int y = top; y < top + height && y < size.height; ++y)
            for (int x = left; x < left + width && x < size.width; ++x)
                if ((now[size_t(y * size.width + x)] & 0xC0C0C0) == 0)
                    return true;
        return false;
    }
    // OK on a message box: the pointer into it (the keyboard follows), Return.
    void AcknowledgeBox(Window box) {
        const Rect r = m_desktop.Geometry(box);
        m_desktop.MoveInto(box, r.width / 2, r.height / 4);
        m_desktop.Tap(XK_Return);
        EXPECT_TRUE(WaitUntil([&] { return m_desktop.Find("error") == 0; }));
    }
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        std::istringstream lines(VSystem::ListFolderNames(folder));
        for (std::string name; std::getline(lines, name);)
            names.push_back(name);
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Value(const std::string& path, const char* name) {
        VTagDocument doc;
        return doc.LoadEncoded(path) ? doc.GetValue(name) : std::string("(unreadable)");
    }

    Desktop m_desktop;
    std::string m_root;
    std::string m_work;
    std::string m_file;
};

TEST_F(UvoconfRun, TypedSizeIsSavedFromTheCentredFixedForm) {
    ASSERT_TRUE(WriteWindowSizeFile(m_file, "800", "600"));
    UvoconfProcess child(m_work, UserEnv());
    const Window form = WaitForForm(child);
    ASSERT_NE(form, 0u);
    Screenshot(form, "opened_800x600");

    const Rect r = m_desktop.Geometry(form);
    EXPECT_EQ(r.width, 180);
    EXPECT_EQ(r.height, 155);
    EXPECT_NEAR(r.x, (m_desktop.ScreenWidth() - 180) / 2, 1);
    EXPECT_NEAR(r.y, (m_desktop.ScreenHeight() - 155) / 2, 1);
    int min_w = 0, min_h = 0, max_w = 0, max_h = 0;
    ASSERT_TRUE(m_desktop.SizeHints(form, &min_w, &min_h, &max_w, &max_h));
    EXPECT_EQ(min_w, 180);
    EXPECT_EQ(max_w, 180);
    EXPECT_EQ(min_h, 155);
    EXPECT_EQ(max_h, 155);

    // Each entry fills its rectangle exactly: its grey frame on the edges,
    // the silver form just outside.
    constexpr uint32_t kFrame = 0x808080;
    for (const int left : {48, 96}) {
        SCOPED_TRACE(left);
        EXPECT_EQ(m_desktop.Pixel(form, left, 38), kFrame);
        EXPECT_EQ(m_desktop.Pixel(form, left + 35, 38), kFrame);
        EXPECT_EQ(m_desktop.Pixel(form, left + 30, 28), kFrame);
        EXPECT_EQ(m_desktop.Pixel(form, left + 30, 48), kFrame);
        EXPECT_EQ(m_desktop.Pixel(form, left - 1, 38), kSilver);
        EXPECT_EQ(m_desktop.Pixel(form, left + 36, 38), kSilver);
        EXPECT_EQ(m_desktop.Pixel(form, left + 30, 27), kSilver);
        EXPECT_EQ(m_desktop.Pixel(form, left + 30, 49), kSilver);
    }

    // The width entry has the focus with its text selected; Tab moves on to
    // the height entry and selects its text.
    m_desktop.MoveInto(form, kBareX, kBareY);
    m_desktop.Type("1024");
    m_desktop.Tap(XK_Tab);
    m_desktop.Type("768");
    m_desktop.Click(form, kSaveX, kSaveY);
    EXPECT_EQ(child.WaitExit(), 0);
    EXPECT_EQ(Value(m_file, "width"), "1024");
    EXPECT_EQ(Value(m_file, "height"), "768");
}

TEST_F(UvoconfRun, FullScreenBoxIsSaved) {
    ASSERT_TRUE(WriteWindowSizeFile(m_file, "800", "600"));
    UvoconfProcess child(m_work, UserEnv());
    const Window form = WaitForForm(child);
    ASSERT_NE(form, 0u);
    // The box left of its label holds no dark pixel until it is ticked.
    const auto ticked = [&] { return DarkIn(form, 48, 88, 14, 17); };
    EXPECT_FALSE(ticked());
    m_desktop.Click(form, kFullScreenX, kFullScreenY);
    EXPECT_TRUE(WaitUntil(ticked));
    Screenshot(form, "full_screen_ticked");
    m_desktop.Click(form, kSaveX, kSaveY);
    EXPECT_EQ(child.WaitExit(), 0);
    EXPECT_EQ(Value(m_file, "width"), "full");
    EXPECT_EQ(Value(m_file, "height"), "full");
}

// Cancel by keyboard: from the width entry Tab goes to the height entry,
// "save", then "cancel" (the table's tab order, not the rows on screen).
TEST_F(UvoconfRun, CancelAndACloseRequestLeaveTheFile) {
    ASSERT_TRUE(WriteWindowSizeFile(m_file, "800", "600"));
    struct stat before {};
    ASSERT_EQ(stat(m_file.c_str(), &before), 0);
    const std::string bytes = FileBytes();
    {
        UvoconfProcess child(m_work, UserEnv());
        const Window form = WaitForForm(child);
        ASSERT_NE(form, 0u);
        Screenshot(form, "cancel");
        m_desktop.Click(form, kWidthEntryX, kWidthEntryY);
        m_desktop.Type("999");
        for (int i = 0; i < 3; ++i)
            m_desktop.Tap(XK_Tab);
        m_desktop.Tap(XK_space);
        EXPECT_EQ(child.WaitExit(), 0);
    }
    {
        UvoconfProcess child(m_work, UserEnv());
        const Window form = WaitForForm(child);
        ASSERT_NE(form, 0u);
        Screenshot(form, "close_request");
        m_desktop.SendClose(form);
        EXPECT_EQ(child.WaitExit(), 0);
    }
    struct stat after {};
    ASSERT_EQ(stat(m_file.c_str(), &after), 0);
    EXPECT_EQ(FileBytes(), bytes);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// As root a read-only folder stops nothing; a file-size limit makes the write
// fail halfway for everyone.
TEST_F(UvoconfRun, AFailedSaveSaysSoAndKeepsTheDialogAndTheFile) {
    ASSERT_TRUE(WriteWindowSizeFile(m_file, "800", "600"));
    const std::string bytes = FileBytes();
    UvoconfProcess child(m_work, UserEnv(), 64);
    const Window form = WaitForForm(child);
    ASSERT_NE(form, 0u);
    m_desktop.Click(form, kSaveX, kSaveY);
    const Window box = WaitForError(child);
    ASSERT_NE(box, 0u);
    Screenshot(box, "save_failed_box");
    EXPECT_EQ(m_desktop.Find(kFormTitle), form);
    AcknowledgeBox(box);
    ASSERT_TRUE(child.Running());
    m_desktop.Click(form, kCancelX, kCancelY);
    EXPECT_EQ(child.WaitExit(), 0);
    EXPECT_EQ(FileBytes(), bytes);
    EXPECT_EQ(Names(VSystem::FolderPart(m_file)),
              std::vector<std::string>({".", "..", "ostyle.xml"}))
        << "a temporary file was left";
}

TEST_F(UvoconfRun, NoPerUserFolderShowsTheBoxAndEndsWithoutTheForm) {
    UvoconfProcess child(m_work, {});
    const Window box = WaitForError(child);
    ASSERT_NE(box, 0u);
    Screenshot(box, "no_folder_box");
    EXPECT_EQ(m_desktop.Find(kFormTitle), 0u);
    AcknowledgeBox(box);
    EXPECT_EQ(child.WaitExit(), 1);
    // Not even the data folder the client would fall back to.
    EXPECT_EQ(Names(m_work), std::vector<std::string>({".", ".."}));
    EXPECT_EQ(Names(m_root), std::vector<std::string>({".", "..", "config", "work"}));
    EXPECT_EQ(Names(m_root + "/config"), std::vector<std::string>({".", "..", "gtk-3.0"}));
}

TEST_F(UvoconfRun, NoDisplayIsOneLineAndStatusOne) {
    const std::string log = m_root + "/stderr.txt";
    UvoconfProcess child(m_work, {{"DISPLAY", ""}, {"XDG_CONFIG_HOME", m_root + "/config"}}, 0, log);
    EXPECT_EQ(child.WaitExit(), 1);
    std::string text;
    ASSERT_TRUE(VSystem::ReadWholeFile(log, &text, 1 << 16));
    EXPECT_EQ(text, "uvoconf: cannot open the display\n");
}

}  // namespace
