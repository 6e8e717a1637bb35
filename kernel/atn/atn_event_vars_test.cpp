// String lists, the event variables the event hook fills, and the engine
// trace.
#include <cstring>

#include "kernel/atn/atn_internal.h"
#include "kernel/atn/atn_test_support.h"
#include "kernel/main/service_test_support.h"

namespace {

using namespace atn_test;

TEST(StringLists, BuiltFromArraysArgumentsAndPatterns) {
  const char* further[] = {"b", nullptr, "d"};
  // The count covers the kind text as well, so 4 takes "a" plus the first three array entries;
  // strings_of shows the null entry as "(null)".
  atn_string_list* list = __atn_string_list_from_array(4, further, "a");
  EXPECT_EQ(strings_of(list), "a|b|(null)|d");
  EXPECT_NE(list->text, further[0]) << "texts are copies";
  __atn_free_string_list(list);

  // atn_list_text counts from the kind at index 0, so index 2 is "p2" and index 3, past the last
  // element, is null.
  list = __atn_string_list_of(3, "k", "p1", "p2");
  EXPECT_EQ(strings_of(list), "k|p1|p2");
  EXPECT_EQ(atn_list_text(list, 2), std::string("p2"));
  EXPECT_EQ(atn_list_text(list, 3), nullptr);
  __atn_free_string_list(list);

  // A count of zero builds no list at all, while the pattern variant below still builds one
  // element from the first pattern.
  EXPECT_EQ(__atn_string_list_from_array(0, further, "a"), nullptr);
  atn_pattern patterns[] = {{"ENTER", nullptr}, {"x", nullptr}};
  list = __atn_string_list_from_patterns(0, patterns);
  EXPECT_EQ(strings_of(list), "ENTER") << "at least the first pattern";
  __atn_free_string_list(list);
  list = __atn_string_list_from_patterns(2, patterns);
  EXPECT_EQ(strings_of(list), "ENTER|x");
  __atn_free_string_list(list);

  // Blocks are used again: a null text in a block that held a text before is
  // still null.
  list = __atn_string_list_of(3, "kind", "parameter", "another one");
  // Freeing this three-element list before building another of the same length lets the next build
  // take these blocks, which is what the null check below relies on.
  __atn_free_string_list(list);
  list = __atn_string_list_from_array(3, further, "a");
  EXPECT_EQ(strings_of(list), "a|b|(null)");
  __atn_free_string_list(list);
}

TEST(StringLists, SixteenBitTextsAreCopiedWhole) {
  // A 16-bit text starting 0xFF 0xFE ends at a zero unit, so its byte count includes that whole
  // two-byte terminator: all 8 bytes here.
  const char wide[] = {'\xFF', '\xFE', 'A', 0, 'B', 0, 0, 0};
  char* copy = __atn_copy_text(wide);
  EXPECT_EQ(atn_text_bytes(wide), 8u);
  EXPECT_EQ(memcmp(copy, wide, sizeof wide), 0);
  atn_free_text(copy);
  atn_string_list* list = __atn_string_list_of(2, "k", wide);
  EXPECT_EQ(memcmp(list->next->text, wide, sizeof wide), 0);
  __atn_free_string_list(list);
  EXPECT_EQ(__atn_copy_text(nullptr), nullptr);
  // With the other byte order the text is measured as 8-bit, up to and including the first zero
  // byte: three bytes plus it make 4.
  const char other_order[] = {'\xFE', '\xFF', 'A', 0, 0, 0};
  EXPECT_EQ(atn_text_bytes(other_order), 4u) << "0xFFFE first is 8-bit text";
}

class EventVariables : public engine_test {
 protected:
  // The display's root setter is replaced by a recorder so each test can see which window and
  // widget the hook passed, as "window/widget".
  void SetUp() override {
    engine_test::SetUp();
    __atn_init_event_handler();
    kernel_test::display().Set_Root_Crt = [](const char* window, const char* widget) {
      roots.push_back(std::string(window) + "/" + widget);
      return 1;
    };
    roots.clear();
  }
  // texts[0] is the kind and the rest are its parameters; texts must not be empty, and the whole
  // size is passed because the count includes the kind.
  static void hook(std::vector<const char*> texts) {
    atn_string_list* list =
        __atn_string_list_from_array(static_cast<int32_t>(texts.size()), texts.data() + 1, texts[0]);
    __atn_event_hook(list);
    __atn_free_string_list(list);
  }
  // The recorder lambda captures nothing, so it reaches the record through this static member;
  // SetUp and each case clear it.
  static inline std::vector<std::string> roots;
};

TEST_F(EventVariables, PredefinedVariablesStartEmptyAndUntraced) {
  // With the trace on, a second init must still print nothing and give back the flag's value,
  // since the handler creates its variables inside a trace_off scope.
  KX_trace_logic = 1;
  traces.clear();
  __atn_init_event_handler();
  EXPECT_EQ(traces, "");
  EXPECT_EQ(KX_trace_logic, 1) << "restored";
  for (const char* f : {"NodevX_Val", "NodevY_Val", "Knob_Val", "Poten_Val", "LocX_Val", "LocY_Val"})
    EXPECT_EQ(Retrieve_Float_Global(f), 0.0f) << f;
  for (const char* i : {"Field_Trm", "State_Val", "Event_Time", "Sim_Error", "Mouse_Butn", "MouseX_Val",
                        "MouseY_Val", "Text_Field_KeySym", "Text_Field_Key"})
    EXPECT_EQ(Retrieve_Integer_Global(i), 0) << i;
}

// One hook call: the event texts, the texts and numbers expected afterwards, and the expected
// first root ("" when the hook sets none).
struct hook_case {
  std::vector<const char*> event;
  std::vector<std::pair<const char*, std::string>> texts;
  std::vector<std::pair<const char*, double>> numbers;  // integers and floats by name
  std::string root;
};

// For BUTTON the five parameters are b1,2,3,W,G; the window index 4 passes the check 4+1 <= 5, so
// params[3] and params[4] give "W/G". Short events, like BUTTON with only "only", store
// Device_Name, leave Code_Val at "kept" and set no root; an unknown kind stores nothing.
TEST_F(EventVariables, HookStoresEachKindsParameters) {
  const hook_case cases[] = {
      {{"BUTTON", "b1", "2", "3", "W", "G"}, {{"Device_Name", "b1"}, {"Code_Val", "2"}}, {{"State_Val", 3}}, "W/G"},
      {{"VIDEO", "v", "PLAY", "7", "W", "G"}, {{"Device_Name", "v"}, {"Code_Val", "PLAY"}}, {{"State_Val", 7}}, "W/G"},
      {{"EVENT", "name", "dev", "W", "G"}, {{"Code_Val", "name"}, {"Device_Name", "dev"}}, {}, "W/G"},
      {{"KNOB", "k", "12.5", "W", "G"}, {{"Device_Name", "k"}}, {{"Knob_Val", 12.5}}, "W/G"},
      {{"KNOB", "k", "high", "W", "G"}, {}, {{"Knob_Val", 0}}, "W/G"},
      {{"POTENTIOMETER", "p", "-3.25", "W", "G"}, {{"Device_Name", "p"}}, {{"Poten_Val", -3.25}}, "W/G"},
      {{"LOCATOR_DRAG", "l", "1.5", "2.5", "W", "G"}, {{"Device_Name", "l"}}, {{"LocX_Val", 1.5}, {"LocY_Val", 2.5}}, "W/G"},
      {{"FIELD", "lu", "f", "VALID", "42", "13", "W", "G"}, {{"Device_LU", "lu"}, {"Device_Name", "f"}, {"Field_Val", "42"}},
       {{"Field_Trm", 13}}, "W/G"},
      {{"SERIAL", "s", "data", "W", "G"}, {{"Device_Name", "s"}, {"Serial_Val", "data"}}, {}, "W/G"},
      {{"NODEVICE", "n", "4", "5", "W", "G"}, {{"Device_Name", ""}}, {{"NodevX_Val", 4}, {"NodevY_Val", 5}}, "W/G"},
      {{"MOUSE_DOWN", "ignored", "1", "10", "20", "W", "G"}, {{"Device_Name", ""}},
       {{"Mouse_Butn", 1}, {"MouseX_Val", 10}, {"MouseY_Val", 20}}, "W/G"},
      {{"SELECT", "lu", "obj", "W", "G"}, {{"Device_LU", "lu"}, {"Device_Name", "obj"}}, {}, "W/G"},
      {{"KEY", "a", "lu", "W", "G"}, {{"Code_Val", "a"}, {"Device_LU", "lu"}}, {}, "W/G"},
      {{"TEXT_FIELD_KEY", "lu", "tf", "65", "W", "G"}, {{"Device_LU", "lu"}, {"Device_Name", "tf"}},
       {{"Text_Field_Key", 65}}, "W/G"},
      {{"NETWORK_LINK", "d", "c", "W", "G"}, {{"Device_Name", "d"}, {"Code_Val", "c"}}, {}, "W/G"},
      {{"BUTTON", "only"}, {{"Device_Name", "only"}, {"Code_Val", "kept"}}, {}, ""},
      {{"NOT_A_KIND", "x", "y", "W", "G"}, {{"Device_Name", "kept"}, {"Code_Val", "kept"}}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event[0] + std::string(" ") + (c.event.size() > 1 ? c.event[1] : ""));
    // Seeding both texts with "kept" makes a variable the case left alone visible as unchanged.
    Store_String_Global("Device_Name", "kept");
    Store_String_Global("Code_Val", "kept");
    roots.clear();
    hook(c.event);
    for (const auto& [name, value] : c.texts) EXPECT_EQ(Retrieve_String_Global(name), value) << name;
    for (const auto& [name, value] : c.numbers) {
      // Floats and integers live in separate tables, so a name missing from the float table reads
      // as -1.0f, and the integer table is consulted instead.
      const float f = Retrieve_Float_Global(name);
      EXPECT_EQ(f == -1.0f ? Retrieve_Integer_Global(name) : f, value) << name;
    }
    // Only the first recorded root is compared, since each case makes at most one hook call.
    EXPECT_EQ(roots.empty() ? "" : roots[0], c.root);
  }
}

TEST_F(EventVariables, HookStoresUntraced) {
  // The stores the hook makes run inside trace_off, so with tracing on nothing appears and the
  // flag keeps its value afterwards.
  KX_trace_logic = 1;
  traces.clear();
  hook({"BUTTON", "b1", "2", "3", "W", "G"});
  EXPECT_EQ(traces, "");
  EXPECT_EQ(KX_trace_logic, 1);
}

TEST_F(EventVariables, RegisterForProgramRecordsLeavesOutEventTimeAndTraces) {
  // Resetting marks the tables unset, so the next store clears every table and none of the
  // variables SetUp created is left.
  atn_globals_reset_for_tests();
  KX_trace_logic = 1;
  traces.clear();
  KX_register_event_variables();
  EXPECT_EQ(traces.find("Event_Time"), std::string::npos);
  // The expected trace starts with the first variable, stored as a float with value 0, and names
  // every variable except Event_Time.
  EXPECT_EQ(traces.rfind("Store_Float_Global( \"NodevX_Val\", 0.000000 )\n", 0), 0u) << traces;
  EXPECT_NE(traces.find("Store_String_Global( \"Device_Name\", \"\" )\n"), std::string::npos);
  KX_trace_logic = 0;
  // Event_Time was never stored, so the integer lookup gives its absent value of -1, while
  // Sim_Error was stored as 0.
  EXPECT_EQ(Retrieve_Integer_Global("Event_Time"), -1);
  EXPECT_EQ(Retrieve_Integer_Global("Sim_Error"), 0);
}

// ---- Trace -----------------------------------------------------------------------

class Trace : public engine_test {
 protected:
  void SetUp() override {
    engine_test::SetUp();
    std::vector<state_spec> states = {
        {"A",
         {{{"ANYEVENT"}, 0, 0, 1, ATN_NO_CHANGE}, {{"GO"}, 1, 0, 0, 1}, {{"BACK"}, 1, 0, 0, ATN_PREVIOUS_STATE},
          {{"SAME"}, 1, 0, 0, ATN_SAME_STATE}, {{"RET"}, 1, 0, 0, ATN_RETURN}, {{"END"}, 1, 0, 0, ATN_EXIT},
          {{"NXT"}, 1, 0, 0, ATN_NEXT_STATE}, {{"CMP"}, 1, 0, 0, ATN_COMPUTED_STATE, 3}, {{"HOME"}, 1, 0, 0, 0}}},
        {"B", {}, {}, {}, {0}},
    };
    // The callback answers index 3, the value the CMP transition carries, with the state name "A"
    // and any other index with 0.
    atn_descriptor* m = t.atn("MAIN", states, [](atn_context*, int32_t, int32_t index) -> intptr_t {
      return index == 3 ? reinterpret_cast<intptr_t>("A") : 0;
    });
    t.register_units({t.unit("UNIT1", "F", {m})}, {"F"});
    start_up();
    // Both flags have to be on for transition traces, as the OnlyWithFullTraceAndTheSwitchOn test
    // checks.
    KX_trace_logic = KX_trace_logic_full = 1;
    traces.clear();
  }
  // The trace of the ANYEVENT transition for one event.
  std::string trace_of(std::vector<const char*> texts) {
    atn_string_list* list =
        __atn_string_list_from_array(static_cast<int32_t>(texts.size()), texts.data() + 1, texts[0]);
    traces.clear();
    // The event trace prints the kind followed by the parameters that kind shows, each followed by
    // a space.
    __atn_trace_event(list);
    __atn_free_string_list(list);
    return traces;
  }
};

TEST_F(Trace, EventsShowTheirKindsParameters) {
  // NETWORK_NODE shows no parameters, EVENT only its first, LOCATOR three and FIELD four, leaving
  // out the "13" after "v"; a kind not in the list shows all it has, and a bare kind shows just
  // itself.
  EXPECT_EQ(trace_of({"NETWORK_NODE", "a", "b", "W", "G"}), "NETWORK_NODE ");
  EXPECT_EQ(trace_of({"EVENT", "e", "dev", "W", "G"}), "EVENT e ");
  EXPECT_EQ(trace_of({"LOCATOR_DOWN", "l", "1", "2", "W", "G"}), "LOCATOR_DOWN l 1 2 ");
  EXPECT_EQ(trace_of({"FIELD", "lu", "f", "VALID", "v", "13", "W", "G"}), "FIELD lu f VALID v ");
  EXPECT_EQ(trace_of({"CUSTOM", "x", "y"}), "CUSTOM x y ");
  EXPECT_EQ(trace_of({"KNOB"}), "KNOB ");
}

TEST_F(Trace, NextStateLineOfEachCode) {
  struct { const char* event; const char* line; } cases[] = {
      {"GO", "NEXT STATE :B\n"},
      {"BACK", "NEXT STATE : \"PREVIOUS_STATE\"\n"},
      {"SAME", "NEXT STATE : \"SAME_STATE\"\n"},
      {"RET", "NEXT STATE : \"RETURN\"\n"},
      {"NXT", "NEXT STATE : \"NEXT_STATE\"\n"},
      {"CMP", "NEXT STATE : \"NEXT_STATE\"\n"},
      {"END", "NEXT STATE : \"EXIT\"\n"},
  };
  for (const auto& c : cases) {
    traces.clear();
    // Each event posted to the instance also fires the ANYEVENT transition, which does not consume
    // it, so its own NEXT STATE :A line shows up too.
    __atn_post_event(0, 1, c.event);
    KX_execute_actions();
    EXPECT_NE(traces.find(std::string("               ") + c.line), std::string::npos) << c.event << "\n" << traces;
    EXPECT_NE(traces.find("               NEXT STATE :A\n               EVENT NOT CONSUMED\n\n"), std::string::npos)
        << "the non-consuming ANYEVENT transition (NO_CHANGE) names the context's state";
    // After END or RET the instance is no longer active, so Get_Atn and a run of the actions bring
    // it back before the next case.
    if (!KX_atn_units[0]->atns[0]->first_instance->active) {
      Get_Atn("", "F");
      KX_execute_actions();
    }
    // HOME targets state index 0, which is A, the same way GO's target 1 gives "NEXT STATE :B";
    // this puts every case back in A.
    __atn_post_event(0, 1, "HOME");
    KX_execute_actions();
  }
}

TEST_F(Trace, OnlyWithFullTraceAndTheSwitchOn) {
  KX_trace_logic_full = 0;
  __atn_post_event(0, 1, "SAME");
  KX_execute_actions();
  EXPECT_EQ(traces, "") << "trace_logic alone";
  KX_trace_logic_full = 1;
  // Even with both flags on, suppressing the trace keeps it empty until it is switched back on.
  __atn_suppress_trace(1);
  __atn_post_event(0, 1, "SAME");
  KX_execute_actions();
  EXPECT_EQ(traces, "") << "suppressed";
  __atn_suppress_trace(0);
  __atn_post_event(0, 1, "SAME");
  KX_execute_actions();
  EXPECT_NE(traces.find(" ATN TRACE ==> UNIT : UNIT1\n"), std::string::npos);
}

using ListTrace = engine_test;

TEST_F(ListTrace, ListTransitionsTraceTheirPseudoEvent) {
  // Entering S runs its list entry, which matches the ENTER x transition as a pseudo event without
  // a real event.
  std::vector<state_spec> states = {{"S", {{{"ENTER", "x"}, 1, 0, 0, ATN_NO_CHANGE}}, {{ATN_LIST_ENTER, {0}}}}};
  atn_descriptor* other = t.atn("OTHER", states);
  t.register_units({t.unit("U2", "F2", {other})});
  KX_init_load_atns();
  KX_execute_actions();
  // Tracing is turned on only after loading, so the expected trace starts with the instance start
  // alone.
  KX_trace_logic = KX_trace_logic_full = 1;
  __atn_start_instance_by_unit("U2", "OTHER", "", 1);
  EXPECT_EQ(traces,
            "\n"
            " ATN TRACE ==> UNIT : U2\n"
            "               ATN : OTHER\n"
            "               STATE : S\n"
            "               EVENT MATCHED : ENTER x \n"
            "               NEXT STATE :S\n"
            "               EVENT CONSUMED\n");
}

}  // namespace
