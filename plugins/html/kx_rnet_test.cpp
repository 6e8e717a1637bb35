/*
 * Tests the browser link without running a browser. The program starter is swapped for
 * record_spawn and the message box hook for record_box, so each test sees the argument vectors and
 * boxes the module produced. The fixture resets the module before and after each test, since its
 * browser name is made once and kept. It also writes real pages, because rnet_show_document
 * refuses local documents whose file is missing. scoped_env sets environment variables per test
 * and restores them when it leaves scope. One test uses the real starter on a shell script to see
 * the document arrive as exactly one argument.
 */
#include "plugins/html/kx_rnet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/file_bytes_test_support.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/mem.h"
#include "support/util/msg_box.h"
#include "support/util/msg_capture.h"

namespace {

// Sets or unsets one environment variable for a test and puts it back.
class scoped_env {
 public:
  // The old value is copied into a std::string because the pointer getenv returns may not survive
  // the setenv or unsetenv below.
  scoped_env(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Puts back the earlier value, or removes the variable when it was unset before.
  ~scoped_env() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The module calls its hooks through plain function pointers, so the recordings live in globals
// that SetUp clears.
std::vector<std::vector<std::string>> started;
int spawn_result = 0;

// Also checks that the vector ends with a null after argc entries.
int record_spawn(int argc, const char* const* argv) {
  std::vector<std::string> args(argv, argv + argc);
  EXPECT_EQ(argv[argc], nullptr);
  started.push_back(args);
  return spawn_result;
}

std::string boxes;
int record_box(const char* text, const char* title) {
  boxes += std::string(title) + ": " + text + "\n";
  return 1;
}

class BrowserLink : public ::testing::Test {
 protected:
  void SetUp() override {
    started.clear();
    boxes.clear();
    spawn_result = 0;
    saved_box_ = msg_box_hook;
    msg_box_hook = record_box;
    // Resetting first drops a browser name kept from an earlier test, which would otherwise hide
    // this test's BROWSER.
    rnet_reset_for_tests();
    rnet_set_spawn_for_tests(record_spawn);
    // The apostrophe and $HOME in one name let the real-program test show that no shell reads the
    // argument.
    for (const char* name : {"a.htm", "b.htm", "it's $HOME.htm"}) std::ofstream(page(name)) << "<html></html>\n";
  }
  void TearDown() override {
    rnet_reset_for_tests();
    msg_box_hook = saved_box_;
  }

  // A page that exists, for the tests that start the browser on one.
  std::string page(const char* name) const { return pages_.path() + "/" + name; }

  // Frees with strlen + 1, the block size the module states, so the allocator's count stays even.
  static std::string take(char* text) {
    std::string s = text ? text : "(null)";
    if (text) mem_free(text, strlen(text) + 1);
    return s;
  }

 private:
  msg_box_fn saved_box_ = nullptr;
  temp_dir_for_tests pages_{"rnet_pages"};
};

TEST_F(BrowserLink, BrowserNameComesFromTheEnvironmentWithoutExeEnding) {
  struct row {
    const char* value;
    const char* name;
  };
  // An unset or empty BROWSER gives the default. ".exe" is cut in any letter case, but only at the
  // very end, so ".exec" and ".exe" in the middle stay.
  const row rows[] = {
      {nullptr, "xdg-open"},         {"", "xdg-open"},
      {"firefox", "firefox"},        {"netscape.exe", "netscape"},
      {"Browser.EXE", "Browser"},    {"my.browser.Exe", "my.browser"},
      {"tool.exec", "tool.exec"},    {"a.exe.b", "a.exe.b"},
  };
  for (const row& r : rows) {
    scoped_env env("BROWSER", r.value);
    EXPECT_EQ(take(rnet_browser_name()), r.name) << (r.value ? r.value : "unset");
  }
}

TEST_F(BrowserLink, DocumentsAreKeptOrMadeAbsolute) {
  temp_dir_for_tests data("rnet_data");
  ASSERT_FALSE(data.path().empty());
  ASSERT_EQ(osi_mkdir((data.path() + "/html").c_str()), 0);
  std::ofstream(data.path() + "/html/adi.htm") << "<html></html>";
  scoped_env env("KIVO_DATA", data.path().c_str());
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);

  struct row {
    const char* name;
    std::string document;
  };
  // Relative names try KIVO_DATA first and fall back to the current directory when the file is
  // missing there. Absolute paths, drive names and anything containing a listed scheme are kept
  // apart from '\' becoming '/'.
  const row rows[] = {
      {"html\\adi.htm", data.path() + "/html/adi.htm"},  // found under KIVO_DATA, '\' read as '/'
      {"html/adi.htm", data.path() + "/html/adi.htm"},
      {"html\\missing.htm", std::string(cwd) + "/html/missing.htm"},  // else the current directory
      {"\\doc\\x.htm", "/doc/x.htm"},
      {"/abs/y.htm", "/abs/y.htm"},
      {"D:\\work\\z.htm", "D:/work/z.htm"},
      {"see http://host/page", "see http://host/page"},
      {"https://host/page", "https://host/page"},
      {"file:///tmp/a.htm", "file:///tmp/a.htm"},
      {"ftp://host/f", "ftp://host/f"},
  };
  for (const row& r : rows) EXPECT_EQ(take(rnet_document_path(r.name)), r.document) << r.name;
  // A kept name that would read as an option of the browser is refused.
  EXPECT_EQ(rnet_document_path("--new-instance http://host"), nullptr);
  EXPECT_EQ(rnet_document_path(nullptr), nullptr);
}

TEST_F(BrowserLink, ShowStartsTheBrowserWithTheDocumentAsItsArgument) {
  scoped_env browser("BROWSER", "viewer.exe");
  scoped_env path("KIVO_NET_PATH", nullptr);
  // A name with "://" skips the file check, and the semicolon reaches the starter inside the one
  // argument.
  EXPECT_EQ(rnet_show_document("http://host/a; rm -rf x"), 0);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{"viewer", "http://host/a; rm -rf x"}));

  // The name is made once per run: a later change of BROWSER is not seen.
  scoped_env later("BROWSER", "other");
  EXPECT_EQ(rnet_show_document(page("b.htm").c_str()), 0);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1], (std::vector<std::string>{"viewer", page("b.htm")}));
  EXPECT_EQ(boxes, "");
}

// A page that is not there is said, and no browser is started on it; a page
// with a place in it counts as its file.
TEST_F(BrowserLink, AMissingPageIsReportedAndStartsNoBrowser) {
  scoped_env browser("BROWSER", "viewer");
  scoped_env path("KIVO_NET_PATH", nullptr);
  msg_capture errors{msg_error_hook};
  struct row {
    std::string name;
    bool starts;
  };
  const row rows[] = {
      {page("missing.htm"), false},
      {"file://" + page("missing.htm"), false},
      {"help/never_written.htm", false},
      {page("a.htm") + "#section", true},
      {"file://" + page("a.htm"), true},
      {"https://host/missing.htm", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    started.clear();
    errors.clear();
    EXPECT_EQ(rnet_show_document(r.name.c_str()), r.starts ? 0 : -1);
    EXPECT_EQ(started.size(), r.starts ? 1u : 0u);
    if (r.starts) {
      EXPECT_EQ(errors.text(), "");
    } else {
      EXPECT_NE(errors.text().find("cannot be read; the browser is not started"), std::string::npos)
          << errors.text();
    }
  }
  EXPECT_EQ(boxes, "");
}

// Looking a page up by its file, without its place, gives back every byte
// it took.
TEST_F(BrowserLink, APlaceInThePageLeavesTheAllocatorEven) {
  scoped_env browser("BROWSER", "viewer");
  scoped_env path("KIVO_NET_PATH", nullptr);
  const std::string document = page("a.htm") + "#a-rather-long-section-name";
  // The first call makes the kept browser name, so measuring afterwards isolates the allocations
  // of one call.
  ASSERT_EQ(rnet_show_document(document.c_str()), 0);  // makes the kept browser name
  const int32_t before = mem_current_usage();
  ASSERT_EQ(rnet_show_document(document.c_str()), 0);
  EXPECT_EQ(mem_current_usage(), before);
}

TEST_F(BrowserLink, NetPathNamesTheBrowsersDirectory) {
  scoped_env browser("BROWSER", "viewer");
  scoped_env path("KIVO_NET_PATH", "/opt/web");
  EXPECT_EQ(rnet_start_browser("viewer", "/doc/a.htm"), 0);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0][0], "/opt/web/viewer");
}

TEST_F(BrowserLink, FailedStartShowsAMessageBoxAndGivesMinusOne) {
  // Every start fails from here on.
  spawn_result = -1;
  {
    scoped_env path("KIVO_NET_PATH", nullptr);
    EXPECT_EQ(rnet_start_browser("viewer", "/doc/a.htm"), -1);
    // Without KIVO_NET_PATH, the box adds the hint to set it.
    EXPECT_EQ(boxes,
              "Your HTML Browser is not started yet: Cannot execute viewer.\nStart your browser, or set the "
              "KIVO_NET_PATH environment variable\nto specify the path for your browser.\n");
  }
  boxes.clear();
  scoped_env path("KIVO_NET_PATH", "/opt/web");
  scoped_env browser("BROWSER", "viewer");
  // Here the failure comes through rnet_show_document, and the box drops the hint because
  // KIVO_NET_PATH is set.
  EXPECT_EQ(rnet_show_document(page("a.htm").c_str()), -1);
  EXPECT_EQ(boxes, "Your HTML Browser is not started yet: Cannot execute viewer.\n");
}

TEST_F(BrowserLink, ARealProgramReceivesTheDocument) {
  temp_dir_for_tests dir("rnet_browser");
  ASSERT_FALSE(dir.path().empty());
  const std::string out = dir.path() + "/args";
  const std::string script = dir.path() + "/browser";
  // The script writes to a temporary file and renames it, so the polling loop never reads a
  // half-written result.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"" << out << ".tmp\" && mv \"" << out << ".tmp\" \""
                        << out << "\"\n";
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  // A null starter restores osi_spawn.
  rnet_set_spawn_for_tests(nullptr);  // the real starter
  scoped_env browser("BROWSER", "browser");
  scoped_env path("KIVO_NET_PATH", dir.path().c_str());
  ASSERT_EQ(rnet_show_document(page("it's $HOME.htm").c_str()), 0);

  std::string text;
  // Polls up to 500 times at 10 ms, about five seconds, because the script runs in its own
  // process.
  for (int i = 0; i < 500 && text.empty(); ++i) {
    text = os_test::file_bytes<std::string>(out);
    if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A single '|' means exactly one argument, with the quote and $HOME left unexpanded.
  EXPECT_EQ(text, page("it's $HOME.htm") + "|");
}

}  // namespace
