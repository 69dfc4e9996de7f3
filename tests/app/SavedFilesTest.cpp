// The two files the client keeps for its user, "login.xml" and
// "settings.xml", as real files in a fresh folder: entries to bytes and back,
// the exact bytes beside an encoder of the test's own, the folder and file
// modes, failed saves, and hostile files.
#include "app/AppScreens.h"
#include "app/AppSettings.h"
#include "app/LoginEntry.h"
#include "base/VSystem.h"
#include "base/VTagDocument.h"
#include "widgets/controls/ZVStepFormat.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The stored form written independently of the program: each byte of the
// text as a signed value c, stored as c x 7919 + 104729 in 32 bits, little
// endian.
std::string Encode(const std::string& text) {
  // Four bytes are stored for each byte of UTF-8, not for each character: an accented letter of
  // two bytes takes eight.
  std::string bytes(text.size() * 4, '\0');
  for (size_t at = 0; at < text.size(); ++at) {
    // The signed char cast makes bytes from 0x80 up negative, and the conversion to uint32_t wraps
    // them. 'a' is 97, so 97 x 7919 + 104729 = 872872 = 0x000D51A8, stored as A8 51 0D 00. The
    // byte 0xC3 is -61 and gives -378330 = 0xFFFA3A26, stored as 26 3A FA FF.
    const uint32_t w = uint32_t(int32_t(static_cast<signed char>(text[at])) * 7919 + 104729);
    for (int i = 0; i < 4; ++i) bytes[at * 4 + size_t(i)] = char((w >> (8 * i)) & 0xFF);
  }
  return bytes;
}

// Makes real file writes fail for as long as an instance lives. The limit and the signal's
// handling belong to the whole process, so a file written by anything else in that time is limited
// too: keep the scope down to the calls that are meant to fail.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    // A write past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with EFBIG, and the code under test sees an ordinary error.
    m_handler = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
    // the soft one again without privileges.
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back before the signal's handler does, so no write can meet the low limit
    // while SIGXFSZ is deadly again.
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_handler);
  }

 private:
  rlimit m_old{};
  sighandler_t m_handler;
};

class SavedFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so the name has to be a writable array and is copied to
    // root only afterwards.
    char name[] = "/tmp/zv_app_files_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  std::string Path(const std::string& name) const { return root + "/" + name; }
  // Gives the raw stored bytes. A file that cannot be opened reads as "", so a test that cares
  // about the difference has to check for existence as well.
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // bytes can be read back as soon as Write returns.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  std::string root;
};

// The three flags are, in order, save settings, save password and favourite. Nothing is checked
// against anything else, so a test can pair a password with savePsw false to see that it stays out
// of the file.
std::unique_ptr<LoginEntry> Login(std::u16string name, std::u16string local, std::u16string user,
                                  std::u16string psw, bool settings, bool savePsw, bool favourite) {
  auto e = std::make_unique<LoginEntry>();
  e->m_name = std::move(name);
  e->m_local = std::move(local);
  e->m_user = std::move(user);
  e->m_psw = std::move(psw);
  e->m_save_settings = settings;
  e->m_save_psw = savePsw;
  e->m_favorite = favourite;
  return e;
}

// One entry as it should stand in the file before encoding, with the elements in file order and
// CRLF after each line. The values go in as raw UTF-8 without escaping, which lets a test plant
// invalid bytes.
std::string EntryText(const std::string& name, const std::string& local, const std::string& user,
                      const std::string& psw, const char* settings, const char* savePsw,
                      const char* favourite) {
  return "<login>\r\n<name>" + name + "</name>\r\n<local>" + local + "</local>\r\n<user>" + user +
         "</user>\r\n<psw>" + psw + "</psw>\r\n<save_settings>" + settings +
         "</save_settings>\r\n<save_psw>" + savePsw + "</save_psw>\r\n<favorite>" + favourite +
         "</favorite>\r\n</login>\r\n";
}

TEST_F(SavedFilesTest, LoginEntriesSortedByFirstLetterAndReadBack) {
  LoginList list;
  list.push_back(Login(u"beta", u"10.0.0.2", u"bob", u"b-pw", true, true, false));
  list.push_back(Login(u"Alpha", u"10.0.0.1", u"ann", u"a pw ", true, true, true));
  list.push_back(Login(u"\u00e9t\u00e9 \u20ac", u"h\u00f4te:16000", u"\u00fcser", u"\u20acuro", true, true, false));
  // A password is given although savePsw is false; the expected text below has an empty psw for
  // it. The host and user are still written with save_settings false.
  list.push_back(Login(u"", u"demo", u"d", u"x", false, false, false));
  list.push_back(Login(u"apple", u"10.0.0.3", u"al", u"secret", true, false, false));
  list.push_back(Login(u"Bravo", u"10.0.0.4", u"bea", u"bpw", true, true, false));
  ASSERT_TRUE(WriteLoginEntries(Path("login.xml"), list));

  // Empty name first; then a/A, ties in list order ("Alpha" before "apple"),
  // then b/B ("beta" before "Bravo"), then the accented letter; no password
  // where it is not saved.
  const std::string expected =
      EntryText("", "demo", "d", "", "false", "false", "false") +
      EntryText("Alpha", "10.0.0.1", "ann", "a pw ", "true", "true", "true") +
      EntryText("apple", "10.0.0.3", "al", "", "true", "false", "false") +
      EntryText("beta", "10.0.0.2", "bob", "b-pw", "true", "true", "false") +
      EntryText("Bravo", "10.0.0.4", "bea", "bpw", "true", "true", "false") +
      EntryText("\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "h\xc3\xb4te:16000", "\xc3\xbcser",
                "\xe2\x82\xacuro", "true", "true", "false");
  // Comparing with the test's own encoder catches a mistake that the program's writer and reader
  // share, which the reading back below would not show.
  EXPECT_EQ(Read("login.xml"), Encode(expected));

  LoginList back;
  ASSERT_TRUE(ReadLoginFile(Path("login.xml"), &back));
  ASSERT_EQ(back.size(), 6u);
  const char16_t* names[] = {u"", u"Alpha", u"apple", u"beta", u"Bravo", u"\u00e9t\u00e9 \u20ac"};
  const char16_t* passwords[] = {u"", u"a pw ", u"", u"b-pw", u"bpw", u"\u20acuro"};
  for (size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i]->m_name, names[i]);
    EXPECT_EQ(back[i]->m_psw, passwords[i]);
  }
  EXPECT_EQ(back[5]->m_local, u"h\u00f4te:16000");
  EXPECT_EQ(back[5]->m_user, u"\u00fcser");
  EXPECT_TRUE(back[1]->m_favorite);
  EXPECT_FALSE(back[0]->m_save_settings);
  EXPECT_FALSE(back[2]->m_save_psw);
  EXPECT_TRUE(back[2]->m_save_settings);
}

TEST_F(SavedFilesTest, AnEmptyListDeletesTheFile) {
  LoginList list;
  list.push_back(Login(u"a", u"h", u"u", u"p", true, true, false));
  ASSERT_TRUE(WriteLoginEntries(Path("login.xml"), list));
  ASSERT_TRUE(VSystem::FileExists(Path("login.xml")));
  list.clear();
  // With no entries the save succeeds by removing the file rather than writing an empty one. A
  // later ReadLoginFile then returns false, the same as where nothing was ever saved.
  EXPECT_TRUE(WriteLoginEntries(Path("login.xml"), list));
  EXPECT_FALSE(VSystem::PathExists(Path("login.xml")));
  EXPECT_TRUE(WriteLoginEntries(Path("login.xml"), list)) << "nothing to delete is no failure";
  LoginList back;
  EXPECT_FALSE(ReadLoginFile(Path("login.xml"), &back));
}

TEST_F(SavedFilesTest, AFreshConfigFolderIsTheUsersAlone) {
  // Copied into a string because the setenv below may invalidate the pointer from getenv. A
  // variable that is unset and one that is empty both end up as "" and are both unset afterwards.
  const std::string saved = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  const std::string folder = VSystem::UserDataFolder();
  // The environment is put back before the first assertion, since a failed ASSERT returns at once
  // and would leave the changed variable to the tests that follow.
  saved.empty() ? unsetenv("XDG_CONFIG_HOME") : setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  ASSERT_EQ(folder, root + "/config/uvoremote/");

  LoginList list;
  list.push_back(Login(u"home", u"h", u"u", u"pw", true, true, true));
  // The test itself makes no folder under root, so this save can only work if the program's own
  // calls have created it.
  ASSERT_TRUE(WriteLoginEntries(folder + kLoginFileName, list));
  AppSettings options;
  ASSERT_TRUE(SaveSettingsFile(folder + kSettingsFileName, options));
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions: 0700 for the
  // folder, 0600 for each file.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (const char* name : {kLoginFileName, kSettingsFileName}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(stat((folder + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST_F(SavedFilesTest, AFailedSaveKeepsTheOldFiles) {
  LoginList list;
  list.push_back(Login(u"old", u"h", u"u", u"pw", true, true, false));
  ASSERT_TRUE(WriteLoginEntries(Path("login.xml"), list));
  AppSettings options;
  ASSERT_TRUE(SaveSettingsFile(Path("settings.xml"), options));
  const std::string oldLogin = Read("login.xml");
  const std::string oldSettings = Read("settings.xml");

  list.push_back(Login(u"new", u"h2", u"u2", u"pw2", true, true, false));
  // Both saves now have content that differs from what is on disk, so a save that got through
  // would show in the comparison at the end.
  options.fahrenheit = true;
  {
    // Each character takes four bytes in the file, so 64 bytes hold 16 characters, less than the
    // opening lines of either file. The inner block lifts the limit before the files are compared.
    FileSizeLimit limit(64);
    EXPECT_FALSE(WriteLoginEntries(Path("login.xml"), list));
    EXPECT_FALSE(SaveSettingsFile(Path("settings.xml"), options));
  }
  EXPECT_EQ(Read("login.xml"), oldLogin);
  EXPECT_EQ(Read("settings.xml"), oldSettings);
}

// Hostile files: each loads, keeps every field in its place and holds no
// more than the limits.
TEST_F(SavedFilesTest, HostileLoginFiles) {
  VTagDocument doc;
  // Invalid UTF-8 in a name: a stand-in for each bad byte, the rest intact.
  doc.SetText(EntryText("bad\xff\xfe", "10.0.0.9", "u", "pw", "true", "true", "false"));
  ASSERT_TRUE(doc.SaveEncoded(Path("invalid.xml")));
  LoginList list;
  ASSERT_TRUE(ReadLoginFile(Path("invalid.xml"), &list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->m_name, u"bad??");
  EXPECT_EQ(list[0]->m_local, u"10.0.0.9");
  EXPECT_EQ(list[0]->m_psw, u"pw");

  // A million tiny entries: at most the limit, in file order.
  std::string many;
  many.reserve(1000000 * 16);
  // Each entry is 16 characters, so the text is 16,000,000 bytes and the encoded file 64,000,000,
  // just under the 64 MiB (67,108,864 bytes) that will be read. A longer entry would test the file
  // size instead of the entry count.
  for (int i = 0; i < 1000000; ++i) many += "<login>x</login>";
  Write("many.xml", Encode(many));
  list.clear();
  ASSERT_TRUE(ReadLoginFile(Path("many.xml"), &list));
  EXPECT_EQ(list.size(), kMaxLoginEntries);

  // A name of nearly 16 MiB (the file then nearly 64 MiB, the most any file
  // is read): cut to the limit, the fields after it in place.
  const std::string huge((16u << 20) - 1024, 'n');
  // The name is 16,776,192 characters; the 1024 left below 16 MiB make room for the markup around
  // it, so the encoded file still fits in 64 MiB.
  Write("huge.xml", Encode(EntryText(huge, "10.0.0.8", "user", "pw", "true", "true", "true")));
  list.clear();
  ASSERT_TRUE(ReadLoginFile(Path("huge.xml"), &list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->m_name, std::u16string(kMaxLoginFieldUnits, u'n'));
  EXPECT_EQ(list[0]->m_user, u"user");
  EXPECT_TRUE(list[0]->m_favorite);
}

TEST_F(SavedFilesTest, AFieldHoldingAFileTagIsSavedEmpty) {
  LoginList list;
  // Written as they stand, these values would change the structure: the name would end the entry
  // early, and the password would close its own element and put a second save_psw before the real
  // one. Each such field is dropped whole, while the user and the flags of the same entry stay.
  list.push_back(Login(u"a</login>b", u"<local>", u"u", u"p</psw><save_psw>false", true, true, true));
  list.push_back(Login(u"next", u"10.0.0.2", u"v", u"a<b>c", true, true, false));
  ASSERT_TRUE(WriteLoginEntries(Path("login.xml"), list));
  LoginList back;
  ASSERT_TRUE(ReadLoginFile(Path("login.xml"), &back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]->m_name, u"");
  EXPECT_EQ(back[0]->m_local, u"");
  EXPECT_EQ(back[0]->m_user, u"u");
  EXPECT_EQ(back[0]->m_psw, u"");
  EXPECT_TRUE(back[0]->m_save_psw);
  EXPECT_TRUE(back[0]->m_favorite);
  EXPECT_EQ(back[1]->m_name, u"next");
  EXPECT_EQ(back[1]->m_psw, u"a<b>c") << "other markup is kept";
}

TEST_F(SavedFilesTest, SettingsFileBytesAndOrder) {
  AppSettings options;
  // Each of the four values is the opposite of its default, so a field that was not written or not
  // read back would fail the checks below.
  options.show_login = false;
  options.win_fx = true;
  options.show_welcome = false;
  options.fahrenheit = true;
  ASSERT_TRUE(SaveSettingsFile(Path("settings.xml"), options));
  EXPECT_EQ(Read("settings.xml"),
            Encode("<settings>\r\n<show_login>false</show_login>\r\n<win_fx>true</win_fx>\r\n"
                   "<show_welcome>false</show_welcome>\r\n<fahrenheit>true</fahrenheit>\r\n"
                   "</settings>\r\n"));
  const AppSettings back = LoadSettingsFile(Path("settings.xml"));
  EXPECT_FALSE(back.show_login);
  EXPECT_TRUE(back.win_fx);
  EXPECT_FALSE(back.show_welcome);
  EXPECT_TRUE(back.fahrenheit);
}

TEST_F(SavedFilesTest, SettingsReadFromWhatTheFileHolds) {
  struct Case {
    const char* name;
    const char* text;  // null: no file
    bool login, fx, welcome, fahrenheit;
  };
  // The four flags are the expected results. The defaults are true, false, true, false, and each
  // element falls back to its own default: in "some missing" the two that are present are taken
  // and the other two keep theirs.
  const Case cases[] = {
      {"missing file", nullptr, true, false, true, false},
      {"no settings element", "<show_login>false</show_login>", true, false, true, false},
      {"empty settings", "<settings></settings>", true, false, true, false},
      {"capitalised",
       "<settings><show_login>False</show_login><win_fx>True</win_fx>"
       "<show_welcome>FALSE</show_welcome><fahrenheit>True</fahrenheit></settings>",
       true, false, true, false},
      {"some missing", "<settings><win_fx>true</win_fx><show_welcome>false</show_welcome></settings>",
       true, true, false, false},
      {"all set",
       "<settings><show_login>false</show_login><win_fx>true</win_fx>"
       "<show_welcome>false</show_welcome><fahrenheit>true</fahrenheit></settings>",
       false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed for each case, so that the case with null text finds no file and not the one left by
    // the case before. Removing a missing file is no error here.
    std::filesystem::remove(Path("settings.xml"));
    if (c.text) Write("settings.xml", Encode(c.text));
    const AppSettings s = LoadSettingsFile(Path("settings.xml"));
    EXPECT_EQ(s.show_login, c.login);
    EXPECT_EQ(s.win_fx, c.fx);
    EXPECT_EQ(s.show_welcome, c.welcome);
    EXPECT_EQ(s.fahrenheit, c.fahrenheit);
  }
  // A plain-text file is not the stored form: the defaults.
  Write("settings.xml", "<settings><show_login>false</show_login></settings>");
  EXPECT_TRUE(LoadSettingsFile(Path("settings.xml")).show_login);
}

TEST_F(SavedFilesTest, ApplySettingsSetsBothFlags) {
  AppSettings options;
  options.win_fx = true;
  options.fahrenheit = true;
  ApplySettings(options);
  EXPECT_TRUE(g_win_fx.load());
  EXPECT_EQ(g_fahrenheit.load(), 1);
  // Checks that the flags can be cleared again, and also leaves these process-wide values at their
  // defaults for later tests.
  ApplySettings(AppSettings());
  EXPECT_FALSE(g_win_fx.load());
  EXPECT_EQ(g_fahrenheit.load(), 0);
}

}  // namespace
