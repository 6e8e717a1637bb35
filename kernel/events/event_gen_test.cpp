// Event generation against a recording engine table and a recording remote
// table: what each generator posts, traces and sends to the peers.
#include "kernel/events/events.h"

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "kernel/atn/atn_globals.h"
#include "kernel/atn/atn_test_support.h"

namespace {

using namespace atn_test;

// One engine post: the priority and the event kind followed by its text arguments, joined with
// "|".
struct posted {
  uint32_t priority;
  std::string texts;
};
// Recorders filled in call order by the engine and remote stubs below; SetUp clears them all, and
// the table test clears posts and remote again before each case.
std::vector<posted> posts;
std::vector<std::string> starts;
std::vector<std::string> remote;
// iterations counts record_iterate calls, pending_timers is what the engine reports as pending,
// and during_iteration runs inside each iteration to stand in for actions executed in an engine
// pass.
int iterations = 0;
int pending_timers = 0;
std::function<void()> during_iteration;

// count includes kind, so count - 1 further C strings are read; every one must be a const char*.
// For example count 3, "BUTTON", "b", "ON" gives "BUTTON|b|ON". Numbers therefore arrive already
// formatted, as the expected "0.500000" shows.
void record_post(uint32_t priority, int32_t count, const char* kind, ...) {
  std::string texts = kind;
  va_list args;
  va_start(args, kind);
  for (int32_t i = 1; i < count; ++i) texts += std::string("|") + va_arg(args, const char*);
  va_end(args);
  posts.push_back({priority, texts});
}
void record_iterate() {
  ++iterations;
  if (during_iteration) during_iteration();
}
int record_pending() { return pending_timers; }
// Records "unit/file", so a start with an empty unit shows as "/MAIN".
int record_start(const char* unit, const char* file) {
  starts.push_back(std::string(unit) + "/" + file);
  return 1;
}
void nothing() {}

// Positional table: the order must match the fields of kx_atn_engine_service. The real global
// store functions are kept so event variables land where Retrieve_*_Global reads them.
const kx_atn_engine_service recording_engine = {
    nothing, record_iterate, record_pending, record_post, record_start, nullptr,
    Store_Integer_Global, Store_String_Global, Store_Float_Global, nullptr, nullptr,
};

// Reads the arguments each event number carries.
void record_remote(int32_t number, ...) {
  // The event number alone decides how many arguments are read and of which type; a layout that
  // differs from what the sender passes makes va_arg read the wrong type. Integers are read as
  // long and reals as double, the promoted float.
  va_list args;
  va_start(args, number);
  std::string out = std::to_string(number);
  auto text = [&] { out += std::string(" \"") + va_arg(args, const char*) + "\""; };
  auto integer = [&] { out += " " + std::to_string(va_arg(args, long)); };
  auto real = [&] { out += " " + std::to_string(va_arg(args, double)); };
  // For example 100008 with "b", "ON", 0 takes the three-argument branch and gives 100008 "b" "ON"
  // 0; any unlisted number reads two strings.
  switch (number) {
    case 100003: text(); break;
    case 100008: case 100004: case 100005: case 100027: case 100026: case 100035: case 100036:
      text(); text(); integer(); break;
    case 100007: case 100006: text(); real(); break;
    case 100023: case 100024: case 100025: case 100028: text(); real(); real(); break;
    case 100034: text(); text(); integer(); break;
    case 100011: text(); text(); text(); integer(); break;
    case 100029: case 100030: integer(); integer(); integer(); break;
    default: text(); text(); break;
  }
  va_end(args);
  remote.push_back(out);
}
// Only the second slot is set, the one the generators call to tell the peers.
const Remote_Ar_Table recording_remote = {nullptr, record_remote, nullptr, nullptr};

class Events : public engine_test {
 protected:
  // Installs the recording engine and clears the work flag, so each test sees only the posts,
  // starts and flag raises it causes itself.
  void SetUp() override {
    engine_test::SetUp();
    posts.clear();
    starts.clear();
    remote.clear();
    iterations = 0;
    pending_timers = 0;
    during_iteration = nullptr;
    kx_atn_engine = &recording_engine;
    KX_atn_pending = 0;
  }
};

// trace is expected after the "panel:" prefix, and the loop appends "|panel|w" to posted.
struct generator_case {
  const char* what;
  std::function<void()> call;
  std::string posted;  // without the window names
  std::string trace;
  std::string remote;
};

// Each generator must make exactly one post at priority 0, raise KX_atn_pending, write one trace
// line and send exactly one remote message.
TEST_F(Events, EveryGeneratorTracesPostsWithPriorityZeroRaisesTheFlagAndTellsThePeers) {
  const generator_case cases[] = {
      {"event", [] { Generate_Event("dev", "name"); }, "EVENT|name|dev", "Generate_Event(\"name\")\n",
       "100003 \"name\""},
      {"button", [] { Generate_Button("b", "ON"); }, "BUTTON|b|ON|0", "Generate_Button(\"b\", \"ON\")\n",
       "100008 \"b\" \"ON\" 0"},
      {"switch", [] { Generate_Switch("s", "UP"); }, "SWITCH|s|UP|0", "Generate_Switch(\"s\", \"UP\")\n",
       "100004 \"s\" \"UP\" 0"},
      {"potentiometer", [] { Generate_Potentiometer("p", 0.5f); }, "POTENTIOMETER|p|0.500000",
       "Generate_Potentiometer(\"p\", 0.500000)\n", "100007 \"p\" 0.500000"},
      {"knob", [] { Generate_Knob("k", 12.5f); }, "KNOB|k|12.500000", "Generate_Knob(\"k\", 12.500000)\n",
       "100006 \"k\" 12.500000"},
      {"rotor", [] { Generate_Rotor("r", "2"); }, "ROTOR|r|2|0", "Generate_Rotor(\"r\", \"2\")\n", "100005 \"r\" \"2\" 0"},
      {"menu highlight", [] { Generate_Menu_Highlight("m", "i"); }, "MENU_HIGHLIGHT|m|i|0",
       "Generate_Menu_Highlight(\"m\", \"i\")\n", "100027 \"m\" \"i\" 0"},
      {"menu select", [] { Generate_Menu_Select("m", "i"); }, "MENU_SELECT|m|i|0",
       "Generate_Menu_Select(\"m\", \"i\")\n", "100026 \"m\" \"i\" 0"},
      {"locator down", [] { Generate_Locator_Down("l", 1, 2); }, "LOCATOR_DOWN|l|1.000000|2.000000",
       "Generate_Locator_Down(\"l\", 1.000000, 2.000000)\n", "100023 \"l\" 1.000000 2.000000"},
      {"locator drag", [] { Generate_Locator_Drag("l", 3, 4); }, "LOCATOR_DRAG|l|3.000000|4.000000",
       "Generate_Locator_Drag(\"l\", 3.000000, 4.000000)\n", "100024 \"l\" 3.000000 4.000000"},
      {"locator release", [] { Generate_Locator_Release("l", 5, 6); }, "LOCATOR_RELEASE|l|5.000000|6.000000",
       "Generate_Locator_Release(\"l\", 5.000000, 6.000000)\n", "100025 \"l\" 5.000000 6.000000"},
      {"select", [] { Generate_Select("lu", "obj"); }, "SELECT|lu|obj", "Generate_Select(\"lu\", \"obj\")\n",
       "100002 \"lu\" \"obj\""},
      {"focus out", [] { Generate_Text_Field_Focus_Out("lu", "tf"); }, "TEXT_FIELD_FOCUS_OUT|lu|tf",
       "Generate_Text_Field_Focus_Out(\"lu\", \"tf\")\n", "100033 \"lu\" \"tf\""},
      {"focus in", [] { Generate_Text_Field_Focus_In("lu", "tf"); }, "TEXT_FIELD_FOCUS_IN|lu|tf",
       "Generate_Text_Field_Focus_In(\"lu\", \"tf\")\n", "100032 \"lu\" \"tf\""},
      {"text field key", [] { Generate_Text_Field_Key("lu", "tf", 65); }, "TEXT_FIELD_KEY|lu|tf|65",
       "Generate_Text_Field_Key(\"lu\", tf)\n", "100034 \"lu\" \"tf\" 65"},
      {"key", [] { Generate_Key("lu", "a"); }, "KEY|a|lu", "Generate_Key(\"lu\", a)\n", "100001 \"lu\" \"a\""},
      {"field", [] { Generate_Field(0, "lu", "f", "12", 13); }, "FIELD|lu|f|INVALID|12|13",
       "Generate_Field(INVALID, \"lu\", \"f\", \"12\")\n", "100011 \"lu\" \"f\" \"12\" 0"},
      {"field without terminator", [] { KX_generate_field_noterm(1, "lu", "f", "12"); }, "FIELD|lu|f|VALID|12|-1",
       "Generate_Field(VALID, \"lu\", \"f\", \"12\")\n", "100011 \"lu\" \"f\" \"12\" 1"},
      {"serial", [] { Generate_Serial("s", "data"); }, "SERIAL|s|data", "Generate_Serial(\"s\", \"data\")\n",
       "100015 \"s\" \"data\""},
      {"no device", [] { Generate_No_Device("n", 7, 8); }, "NODEVICE|n|7.000000|8.000000",
       "Generate_No_Device(\"n\", 7.000000, 8.000000)\n", "100028 \"n\" 7.000000 8.000000"},
      {"mouse up", [] { Generate_Mouse_Up(2, 10, 20); }, "MOUSE_UP||2|10|20",
       "Generate_Mouse_Up(RIGHT_MOUSE_BUTTON, 10, 20)\n", "100030 2 10 20"},
      {"mouse down", [] { Generate_Mouse_Down(0, -1, 5); }, "MOUSE_DOWN||0|-1|5",
       "Generate_Mouse_Down(LEFT_MOUSE_BUTTON, -1, 5)\n", "100029 0 -1 5"},
      {"mouse of another button", [] { Generate_Mouse_Down(7, 1, 1); }, "MOUSE_DOWN||7|1|1",
       "Generate_Mouse_Down(7, 1, 1)\n", "100029 7 1 1"},
      {"audio", [] { Generate_Audio("a", "PLAY"); }, "AUDIO|a|PLAY|0", "Generate_Audio(\"a\", \"PLAY\")\n",
       "100035 \"a\" \"PLAY\" 0"},
      {"video", [] { Generate_Video("v", "STOP"); }, "VIDEO|v|STOP|0", "Generate_Video(\"v\", \"STOP\")\n",
       "100036 \"v\" \"STOP\" 0"},
      {"channel event", [] { KX_generate_event("chan"); }, "EVENT|chan|", "Generate_Event(\"chan\")\n",
       "100003 \"chan\""},
  };
  // Tracing on, so each generator writes its trace line; the root window names set here end every
  // post and "panel" prefixes every trace line.
  KX_trace_logic = 1;
  KX_remote_ar_table = &recording_remote;
  KX_set_root_window_names("panel", "w");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    posts.clear();
    traces.clear();
    remote.clear();
    // The flag is cleared per case so each case proves on its own that its generator raises it.
    KX_atn_pending = 0;
    c.call();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].priority, 0u);
    EXPECT_EQ(posts[0].texts, c.posted + "|panel|w");
    EXPECT_EQ(KX_atn_pending, 1);
    EXPECT_EQ(traces, "panel:" + c.trace);
    EXPECT_EQ(remote, std::vector<std::string>{c.remote});
  }
}

// A state value goes into the next BUTTON, SWITCH or ROTOR post and is then back to 0: the switch
// shows 0, audio ignores the pending 4 and the rotor still takes it. The trailing "||" is the two
// window names, empty here.
TEST_F(Events, StateValueGoesWithTheNextCodedEventOnly) {
  KX_set_event_state_value(3);
  Generate_Button("b", "ON");
  Generate_Switch("s", "UP");
  KX_set_event_state_value(4);
  Generate_Audio("a", "PLAY");
  Generate_Rotor("r", "1");
  ASSERT_EQ(posts.size(), 4u);
  EXPECT_EQ(posts[0].texts, "BUTTON|b|ON|3||");
  EXPECT_EQ(posts[1].texts, "SWITCH|s|UP|0||");
  EXPECT_EQ(posts[2].texts, "AUDIO|a|PLAY|0||") << "audio events carry their own state value";
  EXPECT_EQ(posts[3].texts, "ROTOR|r|1|4||");
  EXPECT_EQ(traces, "") << "no trace and no prefix without trace_logic";
}

// %f prints large floats with all their integer digits; the expected text comes from the same
// snprintf so the test does not depend on those digits, and 64 bytes leave room for them.
TEST_F(Events, TheLargestValuesArePostedInFull) {
  Generate_Knob("k", 3.0e38f);
  Generate_Locator_Down("l", -3.4e38f, 1.5f);
  ASSERT_EQ(posts.size(), 2u);
  char knob[64];
  snprintf(knob, sizeof knob, "%f", static_cast<double>(3.0e38f));
  EXPECT_EQ(posts[0].texts, std::string("KNOB|k|") + knob + "||");
  char x[64];
  snprintf(x, sizeof x, "%f", static_cast<double>(-3.4e38f));
  EXPECT_EQ(posts[1].texts, std::string("LOCATOR_DOWN|l|") + x + "|1.500000||");
}

// A 100-character window name keeps its first 79 characters, and a null widget name posts as
// empty.
TEST_F(Events, RootWindowNamesAreCutToSeventyNineCharacters) {
  const std::string long_name(100, 'x');
  KX_set_root_window_names(long_name.c_str(), nullptr);
  KX_generate_event("e");
  EXPECT_EQ(posts[0].texts, "EVENT|e||" + long_name.substr(0, 79) + "|");
}

// With no engine table the event is not posted and the flag stays down, yet the remote message
// still goes out; init load and execute then only clear the flag.
TEST_F(Events, WithoutAnEngineTableNothingIsPostedAndInitLoadClearsTheFlag) {
  kx_atn_engine = nullptr;
  KX_remote_ar_table = &recording_remote;
  Generate_Button("b", "ON");
  EXPECT_TRUE(posts.empty());
  EXPECT_EQ(KX_atn_pending, 0);
  EXPECT_EQ(remote.size(), 1u) << "the peers are still told";
  KX_atn_pending = 1;
  KX_init_load_atns();
  EXPECT_EQ(KX_atn_pending, 0);
  KX_atn_pending = 1;
  KX_execute_actions();
  EXPECT_EQ(KX_atn_pending, 0);
}

// Both lists are null-ended: the unit count comes from units, and each init entry is started with
// an empty unit and its file name after the last '/', while the trace shows the entry as given.
TEST_F(Events, InitLoadStartsEachInitialAtnByItsFileName) {
  const char* init[] = {"MAIN", "dir/OTHER", nullptr};
  atn_unit* units[] = {nullptr, nullptr, nullptr};
  atn_unit u1 = {"U1", "F1", 0, nullptr}, u2 = {"U2", "F2", 0, nullptr};
  units[0] = &u1;
  units[1] = &u2;
  KX_atn_units = units;
  KX_atn_init_list = init;
  KX_trace_logic = 1;
  KX_init_load_atns();
  EXPECT_EQ(KX_atn_unit_count, 2);
  EXPECT_EQ(starts, (std::vector<std::string>{"/MAIN", "/OTHER"}));
  EXPECT_EQ(traces,
            ">>> Begin loading -init_load ATNs:\n"
            "Get_Atn(\"\", \"MAIN\")\n"
            "Get_Atn(\"\", \"dir/OTHER\")\n"
            ">>> End loading -init_load ATNs.\n");
  EXPECT_EQ(KX_atn_pending, 1);
  // These globals point at this test's local arrays, so they are cleared before the arrays go out
  // of scope.
  KX_atn_units = nullptr;
  KX_atn_init_list = nullptr;
}

// A call from inside an iteration is refused with one warning and runs no second iteration, so
// iterations stays 1.
TEST_F(Events, ExecuteActionsRefusesToRunFromInsideAnIteration) {
  during_iteration = [] { KX_execute_actions(); };
  KX_execute_actions();
  EXPECT_EQ(iterations, 1);
  EXPECT_EQ(errors, "WARNING: not allowed to call KX_execute_actions() from an ATN program\n");
  EXPECT_EQ(KX_atn_pending, 0);

  // An event posted during the iteration raises the flag again after the pass.
  during_iteration = [] { Generate_Button("b", "ON"); };
  KX_execute_actions();
  EXPECT_EQ(KX_atn_pending, 1) << "an event posted by an action asks for the next iteration";

  during_iteration = nullptr;
  // A nonzero pending-timer count from the engine keeps the flag set; only once it is 0 does the
  // flag drop.
  pending_timers = 1;
  KX_execute_actions();
  EXPECT_EQ(KX_atn_pending, 1) << "pending timers keep the flag set";
  pending_timers = 0;
  KX_execute_actions();
  EXPECT_EQ(KX_atn_pending, 0);
}

// ---- Compiled event handlers ---------------------------------------------------------

std::vector<std::string> handled;
// The size check only keeps the recursion bounded if the nesting limit failed; with the limit at 2
// the third button's handlers never run.
void on_button() {
  handled.push_back("button " + std::string(Retrieve_String_Global("Device_Name")));
  if (handled.size() < 10) Generate_Button("inner", "x");
}
void on_default() { handled.push_back("default " + std::string(Retrieve_String_Global("Code_Val"))); }
void on_start() { handled.push_back("start"); }

// Slot 0 runs once at init load, slot 2 is the default list, slot 3 handles buttons, and slot 16
// holds only the terminator; the key event below is expected to reach the default list.
TEST_F(Events, ProgramRecordHandlersNestUpToTheLimit) {
  const atn_handler start[] = {on_start, nullptr};
  const atn_handler button[] = {on_button, nullptr};
  const atn_handler fallback[] = {on_default, nullptr};
  const atn_handler empty[] = {nullptr};
  atn_program_record record = {};
  record.lists[0] = start;
  record.lists[2] = fallback;
  record.lists[3] = button;
  record.lists[16] = empty;
  KX_atn_program = &record;
  handled.clear();
  KX_init_load_atns();
  EXPECT_EQ(handled, std::vector<std::string>{"start"});
  // A limit of 0 changes nothing and returns the limit in force, 2.
  EXPECT_EQ(KX_set_event_nesting_limit(0), 2) << "0 keeps the limit";
  // Creates Device_Name and Code_Val so the handlers can read them.
  KX_register_event_variables();

  handled.clear();
  // The outer button runs on_button, which posts "inner"; its handler runs at depth 2 and posts a
  // third button whose handlers are skipped at the limit, so three posts but two handled entries.
  Generate_Button("outer", "y");
  EXPECT_EQ(handled, (std::vector<std::string>{"button outer", "button inner"}))
      << "the inner event's handlers run, the innermost's no longer";
  EXPECT_EQ(posts.size(), 3u) << "every event is still posted";

  handled.clear();
  Generate_Key("lu", "F1");
  EXPECT_EQ(handled, std::vector<std::string>{"default F1"}) << "an empty list falls back to the default list";

  // Setting returns the previous limit; counters[2] belongs to lists[3], the button list.
  EXPECT_EQ(KX_set_event_nesting_limit(5), 2);
  EXPECT_EQ(record.counters[2], 5);
  EXPECT_EQ(KX_set_event_nesting_limit(1), 5);
}

// Each event number reads its own argument order: 100001 takes the key before the unit, 100011
// takes unit, field, value and a terminator text stored as the integer 13, and 100030 takes
// button, x, y texts.
TEST_F(Events, StoreEventVariablesTakesEachGeneratorsArgumentOrder) {
  KX_register_event_variables();
  KX_store_event_variables(100003, "dev", "name");
  EXPECT_STREQ(Retrieve_String_Global("Device_Name"), "dev");
  EXPECT_STREQ(Retrieve_String_Global("Code_Val"), "name");
  KX_store_event_variables(100001, "F2", "lu");
  EXPECT_STREQ(Retrieve_String_Global("Code_Val"), "F2");
  EXPECT_STREQ(Retrieve_String_Global("Device_LU"), "lu");
  KX_store_event_variables(100011, "lu2", "field", "99", "13");
  EXPECT_STREQ(Retrieve_String_Global("Device_Name"), "field");
  EXPECT_STREQ(Retrieve_String_Global("Field_Val"), "99");
  EXPECT_EQ(Retrieve_Integer_Global("Field_Trm"), 13);
  KX_store_event_variables(100030, "3", "40", "50");
  EXPECT_EQ(Retrieve_Integer_Global("Mouse_Butn"), 3);
  EXPECT_EQ(Retrieve_Integer_Global("MouseY_Val"), 50);
  // An unknown number stores nothing and reports no error.
  KX_store_event_variables(42, "nothing");
  EXPECT_EQ(errors, "");
}

// After reset, down stops at 0 and up stops at the limit 2 even after three steps from 0; null
// counters are tolerated.
TEST(EventCounters, StopAtZeroAndAtTheLimit) {
  KX_events_reset_for_tests();
  uint8_t counter = 1;
  KX_event_counter_down(&counter);
  KX_event_counter_down(&counter);
  EXPECT_EQ(counter, 0);
  KX_event_counter_up(&counter);
  KX_event_counter_up(&counter);
  KX_event_counter_up(&counter);
  EXPECT_EQ(counter, 2);
  KX_event_counter_up(nullptr);
  KX_event_counter_down(nullptr);
}

}  // namespace
