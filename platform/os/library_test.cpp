/*
 * Tests the run-time library layer against the system math library: taking the first file of
 * several that loads, binding an entry point or naming the one that is missing, keeping the first
 * file's reason when none loads, the wording of a load failure, and that a load run once answers
 * the same for every thread and every later call.
 */
#include "platform/os/library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using cosine = double (*)(double);

TEST(Library, TheFirstFileThatLoadsIsTakenAndItsEntryPointsBound) {
  // The first name cannot load, so a non-null result shows that the search went on and took the
  // second file.
  const char* files[] = {"libdoes-not-exist.so.1", "libm.so.6"};
  os_library* library = os_library_open_first(files, 2);
  ASSERT_NE(library, nullptr) << os_library_error();
  cosine cos_of = nullptr;
  const char* missing = nullptr;
  ASSERT_TRUE(os_library_bind(&library, 1, "cos", cos_of, &missing));
  EXPECT_EQ(cos_of(0.0), 1.0);
  EXPECT_EQ(missing, nullptr);
}

TEST(Library, AnEntryPointNoLibraryHasIsNamed) {
  const char* files[] = {"libm.so.6"};
  os_library* library = os_library_open_first(files, 1);
  ASSERT_NE(library, nullptr);
  // The slot starts non-null so that the test sees bind clear it on failure rather than leave it
  // as it was.
  cosine slot = reinterpret_cast<cosine>(1);
  const char* missing = nullptr;
  EXPECT_FALSE(os_library_bind(&library, 1, "no_such_entry_point", slot, &missing));
  EXPECT_EQ(slot, nullptr);
  EXPECT_STREQ(missing, "no_such_entry_point");
}

TEST(Library, WhenNoFileLoadsTheFirstOnesReasonIsKept) {
  // A file that is there but no library, then one that is not there at all.
  const std::string broken = testing::TempDir() + "library_test_broken.so";
  FILE* f = std::fopen(broken.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const char* files[] = {broken.c_str(), "libdoes-not-exist.so.1"};
  // The two files fail for different reasons; finding the first file's name in the error shows
  // that its reason was put back, not the last one's.
  EXPECT_EQ(os_library_open_first(files, 2), nullptr);
  ASSERT_NE(os_library_error(), nullptr);
  EXPECT_NE(std::string(os_library_error()).find("library_test_broken.so"), std::string::npos) << os_library_error();
  std::remove(broken.c_str());
}

TEST(Library, AFailureNamesWhatDidNotLoadAndWhyWhenTheLoaderSaid) {
  const char* missing[] = {"libdoes-not-exist.so.1"};
  ASSERT_EQ(os_library_open_first(missing, 1), nullptr);
  const std::string why = os_library_error();
  EXPECT_EQ(os_library_failure("the test library"), "cannot load the test library: " + why);
  const char* present[] = {"libm.so.6"};
  // A load that succeeds records no error, so the failure text that follows carries no reason.
  ASSERT_NE(os_library_open_first(present, 1), nullptr);
  EXPECT_EQ(os_library_failure("the test library"), "cannot load the test library");
}

int loads = 0;
// Answering false also shows that a failed load is not tried again on later calls.
bool count_load() {
  ++loads;
  return false;
}

TEST(Library, ALoadRunsOnceAndItsAnswerStandsForEveryThread) {
  bool answers[2] = {true, true};
  std::thread other([&] { answers[0] = os_library_load_once<count_load>(); });
  answers[1] = os_library_load_once<count_load>();
  other.join();
  EXPECT_FALSE(answers[0]);
  EXPECT_FALSE(answers[1]);
  EXPECT_FALSE(os_library_load_once<count_load>());
  EXPECT_EQ(loads, 1);
}

}  // namespace
