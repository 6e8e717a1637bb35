/*
 * Checks Drive_Gdi against a driver table of three entries installed in place of the real one: a
 * GDI driver whose atn callback records each call, a GDI driver with no atn callback, and a driver
 * of another kind. Each test loads the frame INSTR with the GDI object gdi on one of those drivers
 * and then looks at the recorded calls, the messages and the result. from_peer runs the row as a
 * peer's call arrives, which is the path where the length is held to the bytes received. TearDown
 * resets tracing, the GDI state and the driver table.
 */
#include "actions/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "actions/core/dispatch.h"
#include "display/classes/gdi.h"
#include "display/classes/gdi_test_support.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "kernel/input/input_devices.h"
#include "kernel/main/runtime_flags.h"

namespace {

using lines = std::vector<std::string>;

// A driver whose atn callback keeps every byte it is handed (so that a read
// past them is seen) and fails when told to.
lines calls;
bool atn_fails = false;

// Only a positive length leads to a read of data, so a call with length 0 and null data is
// recorded safely; setting status to 1 is what makes the call count as failed.
void atn(int32_t user, int16_t length, const void* data, int32_t* status) {
  const gobject* o = KX_gdi_current();
  std::string bytes(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) std::memcpy(bytes.data(), data, bytes.size());
  calls.push_back("atn " + std::to_string(user) + " " + (o && o->name ? o->name : "-") + " " +
                  std::to_string(length) + " [" + bytes + "]");
  if (atn_fails) *status = 1;
}

// Gives the text that the error protocol prints after "Atn failed".
void error(int32_t, const char** text, int32_t*) { *text = "jammed"; }

driv_entry row(const char* name, int32_t kind, bool with_atn = true) {
  driv_entry r{};
  snprintf(r.name, sizeof r.name, "%s", name);
  r.kind = kind;
  // With with_atn false the entry has no atn callback, which is how the mute driver is built.
  r.atn = with_atn ? reinterpret_cast<driv_callback>(atn) : nullptr;
  r.error = reinterpret_cast<driv_callback>(error);
  return r;
}

// keys is of another kind, so an object on it fails the driver-kind check.
driv_entry rows[] = {row("gdi", KX_DRIVER_GDI), row("mute", KX_DRIVER_GDI, false), row("keys", KX_DRIVER_PER_POLL)};
driv_tbl table = {3, rows};

// Drive_Gdi's own messages, each location line written "<at>".
std::string joined(const lines& errors) {
  std::string out;
  for (const std::string& e : errors) out += e;
  // The location prefix carries a number that depends on where gdi.cpp raises the message, so it
  // is replaced with <at> to keep the expected texts fixed.
  return std::regex_replace(out, std::regex(R"(actions/gdi\.cpp\[[0-9]+\] :)"), "<at>");
}

class DriveGdi : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // The table is installed before the frame is loaded, so the object finds its driver by name at
    // load time.
    KX_driver_table = &table;
    calls.clear();
    atn_fails = false;
    register_instrument_frame();
  }
  void TearDown() override {
    KX_trace_logic = 0;
    DisplayTest::TearDown();
    KX_gdi_reset_for_tests();
    KX_driver_table = nullptr;
  }
  // "INSTR" with the GDI object "gdi" on that driver (user argument 7).
  void load(const char* driver) {
    gdi_test_describe(object.get(), "gdi", driver, 7);
    load_instrument_frame(root, [&] {
      gdi_test_create(object.get());
      KX_end_object_gnode();
    });
    // Messages from loading are dropped, so each test sees only those of its own calls.
    take_errors();
  }
  // As a peer's call arrives: the row run with from_peer.
  static int32_t from_peer(const char* frame, const char* object, int32_t length, const void* data) {
    ar_value a[] = {{.text = frame}, {.text = object}, {.i = length}, {.data = data}};
    // The last argument marks the call as coming from a peer.
    return static_cast<int32_t>(KX_call_ar_row(KX_ar_row(AR_Drive_Gdi), a, true));
  }
  gdi_test_object_ptr object = gdi_test_make();
};

TEST_F(DriveGdi, TheBytesGoToTheDriverWithTheObjectCurrent) {
  load("gdi");
  // Only the first 3 bytes of "abcdef" reach the driver; the user value 7 and the object's name
  // arrive with them.
  EXPECT_EQ(Drive_Gdi("INSTR", "gdi", 3, "abcdef"), 0);
  EXPECT_EQ(Drive_Gdi("", "INSTR.gdi", 0, nullptr), 0) << "no bytes need no data";
  EXPECT_EQ(calls, (lines{"atn 7 gdi 3 [abc]", "atn 7 gdi 0 []"}));
  // The current object is set only during the call.
  EXPECT_EQ(KX_gdi_current(), nullptr);
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(DriveGdi, TheTraceNamesTheCallAndTheDataAddress) {
  load("gdi");
  static const char data[] = "xyz";
  captured_traces.clear();
  Drive_Gdi("INSTR", "gdi", 2, data);
  EXPECT_TRUE(captured_traces.empty()) << "no trace unless asked for";
  KX_trace_logic = 1;
  Drive_Gdi("INSTR", "gdi", 2, data);
  ASSERT_FALSE(captured_traces.empty());
  char expected[128];
  // The address is printed with %x of the pointer truncated to unsigned, the same conversion the
  // handler uses.
  snprintf(expected, sizeof expected, "Drive_Gdi( \"INSTR\", \"gdi\", length = 2, data = 0x%x )\n",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)));
  EXPECT_EQ(captured_traces.back(), expected);
  // The trace comes first, also when the object is not there.
  captured_traces.clear();
  // The trace comes before the lookup, so a missing object is traced too, and null data prints as
  // 0x0.
  Drive_Gdi("INSTR", "nothing", 0, nullptr);
  ASSERT_FALSE(captured_traces.empty());
  EXPECT_EQ(captured_traces.back(), "Drive_Gdi( \"INSTR\", \"nothing\", length = 0, data = 0x0 )\n");
}

TEST_F(DriveGdi, EachFailureIsReportedAndGivesMinusOne) {
  struct {
    const char* driver;  // of the object "gdi"
    const char* frame;
    const char* object;
    bool fails;
    const char* messages;
  } cases[] = {
      {"gdi", "INSTR", "nothing", false,
       "Run error : Cannot find object [INSTR.nothing]\n<at>Cannot locate GDI [nothing] in prototype\n"},
      {nullptr, "INSTR", "gdi", false, "<at>GDI [gdi] has no specified driver\n"},
      {"", "INSTR", "gdi", false, "<at>GDI [gdi] has no specified driver\n"},
      {"keys", "INSTR", "gdi", false, "<at>Driver for GDI [gdi] is incorrect type\n"},
      {"nothere", "INSTR", "gdi", false, "<at>Driver for GDI [gdi] is incorrect type\n"},
      {"gdi", "INSTR", "gdi", true, "<at>[gdi] Atn failed\njammed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver ? c.driver : "null");
    load(c.driver);
    calls.clear();
    atn_fails = c.fails;
    EXPECT_EQ(Drive_Gdi(c.frame, c.object, 1, "q"), -1);
    EXPECT_EQ(joined(take_errors()), c.messages);
    EXPECT_EQ(calls.size(), c.fails ? 1u : 0u);
    atn_fails = false;
    // The frame is removed so the next case can load it afresh with another driver.
    KX_remove_frame_from_crt(root, "", "INSTR");
  }
}

TEST_F(DriveGdi, ADriverWithoutAnAtnCallbackTakesTheCallQuietly) {
  load("mute");
  EXPECT_EQ(Drive_Gdi("INSTR", "gdi", 1, "q"), 0);
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(DriveGdi, AnObjectOfAnotherClassIsNotAGdi) {
  load("gdi");
  KX_get_frame("", "PANEL", 0, 0);
  take_errors();
  EXPECT_EQ(Drive_Gdi("PANEL", "lamp", 1, "q"), -1);
  const std::string errors = joined(take_errors());
  // The lookup's own message comes first; only the ending is compared.
  EXPECT_TRUE(errors.ends_with("<at>Cannot locate GDI [lamp] in prototype\n")) << errors;
  EXPECT_EQ(calls, lines{});
}

// A peer's bytes are the rest of its call's argument area: a length beyond
// them, or below zero, is refused before the driver could read past them.
TEST_F(DriveGdi, TheLengthIsCheckedAgainstTheBytesReceived) {
  load("gdi");
  const std::vector<char> area(KX_GDI_RECEIVED_BYTES, 'z');  // exactly what arrives
  struct {
    bool peer;
    int32_t length;
    bool passes;
  } cases[] = {
      {true, KX_GDI_RECEIVED_BYTES, true},  {true, KX_GDI_RECEIVED_BYTES + 1, false},
      {true, INT16_MAX, false},             {true, -1, false},
      {false, -1, false},                   {false, INT16_MIN, false},
      {false, KX_GDI_RECEIVED_BYTES, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.peer ? " from a peer" : " here"));
    calls.clear();
    const int32_t r = c.peer ? from_peer("INSTR", "gdi", c.length, area.data())
                             : Drive_Gdi("INSTR", "gdi", static_cast<int16_t>(c.length), area.data());
    EXPECT_EQ(r, c.passes ? 0 : -1);
    EXPECT_EQ(calls.size(), c.passes ? 1u : 0u);
    lines errors = take_errors();
    EXPECT_EQ(errors.empty(), c.passes);
    if (!c.passes && !errors.empty()) {
      EXPECT_NE(errors[0].find("Drive_Gdi"), std::string::npos) << errors[0];
    }
  }
  // Here the caller's own buffer may be longer than a peer's call.
  const std::vector<char> mine(1000, 'm');
  // Without a peer the limit is INT16_MAX, so 1000 bytes from the caller's own buffer pass.
  EXPECT_EQ(Drive_Gdi("INSTR", "gdi", 1000, mine.data()), 0);
}

TEST_F(DriveGdi, BytesThatAreNotThereAreNeverHandedOn) {
  load("gdi");
  // A length of 4 with null data is refused with a message and never reaches the driver.
  EXPECT_EQ(Drive_Gdi("INSTR", "gdi", 4, nullptr), -1);
  EXPECT_FALSE(take_errors().empty());
  EXPECT_EQ(calls, lines{});
}

}  // namespace
