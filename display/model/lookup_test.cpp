/*
 * Checks name lookup, Set_Path and name building against the panel tree of the PanelTest fixture.
 * The fixture gives the root CRT as root, a PANEL instance as p with its objects and embedded
 * INNER frame, panel() to reach other instances, and take_errors() to collect the run-time
 * messages logged since the last call. Each test checks both the pointers returned and the exact
 * message text.
 */
#include "display/model/lookup.h"

#include <string>

#include "display/model/class_record.h"
#include "display/test_support/test_panel_test_support.h"

namespace {

class Lookup : public PanelTest {};

TEST_F(Lookup, NamesResolveThroughFramesReferencesAndTheirSpellings) {
  // The spellings here: a null frame with an empty object is the root CRT; a trailing "." or "#0"
  // on either part is trimmed; a leading dot is absolute; a frame in the root table answers to
  // KX_CLASS_FRAME; and "PANEL.ref.INNER" reaches INNER through the Reference's name table.
  const struct {
    const char* frame;
    const char* object;
    class_code wanted;
    const void* expected;
  } cases[] = {
      {nullptr, "", KX_CLASS_CRT, root},
      {"PANEL", "needle", KX_CLASS_GRAPHIC, &p->needle},
      {"PANEL.", "needle", KX_CLASS_ANY, &p->needle},
      {"PANEL#0", "needle.", KX_CLASS_ANY, &p->needle},
      {".PANEL", "lamp", KX_CLASS_ANY, &p->lamp},
      {"", "PANEL", KX_CLASS_FRAME, &p->frame},
      {"PANEL.ref.INNER", "inner_go", KX_CLASS_GRAPHIC, &p->inner_go},
      {"PANEL", "ref", KX_CLASS_REFERENCE, &p->ref},
  };
  for (const auto& c : cases) {
    // Both names are streamed so that a failing case shows which spelling broke.
    EXPECT_EQ(KX_find_object(c.frame, c.object, c.wanted), c.expected)
        << (c.frame ? c.frame : "(null)") << " / " << c.object;
  }
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(Lookup, InstanceNamesReachTheirOwnInstanceOnly) {
  KX_get_frame("", "PANEL", 2, FOREGROUND_FRAME);
  KX_get_frame("", "PANEL", 10, FOREGROUND_FRAME);
  panel_block* second = panel("PANEL#2");
  panel_block* tenth = panel("PANEL#10");
  // The asserts stop the test before it dereferences a missing instance.
  ASSERT_NE(second, nullptr);
  ASSERT_NE(tenth, nullptr);
  EXPECT_EQ(KX_find_object("PANEL#2", "needle", KX_CLASS_GRAPHIC), &second->needle);
  EXPECT_EQ(KX_find_object(".PANEL#2.", "lamp", KX_CLASS_ANY), &second->lamp);
  EXPECT_EQ(KX_find_object("PANEL#2.ref.INNER", "inner_go", KX_CLASS_ANY), &second->inner_go);
  // Only a trailing "#0" is dropped: instance 10 keeps its name whole.
  EXPECT_EQ(KX_find_object("PANEL#10", "needle", KX_CLASS_ANY), &tenth->needle);
  // "PANEL#0" trims to "PANEL" and so reaches the first instance, p.
  EXPECT_EQ(KX_find_object("PANEL#0", "needle", KX_CLASS_ANY), &p->needle);
  // The instance suffix belongs to the frame's own name, so it shows in full names as well.
  EXPECT_STREQ(KX_get_full_name(&second->needle), ".PANEL#2.needle");
  EXPECT_TRUE(take_errors().empty());
  // No PANEL#1 exists in this test, so the lookup fails and the message shows the joined name.
  EXPECT_EQ(KX_find_object("PANEL#1", "needle", KX_CLASS_ANY), nullptr);
  EXPECT_EQ(take_errors(), std::vector<std::string>{"Run error : Cannot find object [PANEL#1.needle]\n"});
}

TEST_F(Lookup, WithoutAPathTheNewestForegroundFrameWins) {
  KX_get_frame("", "PANEL", 1, FOREGROUND_FRAME);
  // With no path and a graphic wanted, the root table is skipped and the foreground list is read
  // from its tail, where the later instance 1 is expected.
  EXPECT_EQ(KX_find_object(nullptr, "needle", KX_CLASS_GRAPHIC), &panel("PANEL#1")->needle);
}

TEST_F(Lookup, BadNamesAndWrongClassesGiveTheirMessagesAndNull) {
  EXPECT_EQ(KX_find_object("PANEL", "nothing", KX_CLASS_ANY), nullptr);
  EXPECT_EQ(KX_find_object("PANEL", "needle", KX_CLASS_BUTTON), nullptr);
  EXPECT_EQ(KX_find_object("PANEL", "needle", KX_CLASS_INPUT_FIELD), nullptr);
  EXPECT_EQ(KX_find_object("PANEL.needle", "deeper", KX_CLASS_ANY), nullptr);
  // The joined name is longer than 255, so the walk gives up; only the start of the message is
  // checked.
  EXPECT_EQ(KX_find_object(std::string(300, 'x').c_str(), "y", KX_CLASS_ANY), nullptr);
  KX_report_wrong_class("a.b", KX_CLASS_ANY);
  // This call adds no message, which is why ten calls leave nine messages.
  KX_report_wrong_class("a.b", static_cast<class_code>(11));
  // Classes that build no objects are named all the same.
  EXPECT_EQ(KX_find_object("PANEL", "needle", KX_CLASS_EVENT_LABEL), nullptr);
  EXPECT_EQ(KX_find_object("PANEL", "needle", KX_CLASS_KEY), nullptr);
  EXPECT_EQ(KX_find_object("PANEL", "needle", KX_CLASS_SELECT_OBJECT), nullptr);
  const std::vector<std::string> errors = take_errors();
  ASSERT_EQ(errors.size(), 9u);
  EXPECT_EQ(errors[0], "Run error : Cannot find object [PANEL.nothing]\n");
  EXPECT_EQ(errors[1], "Run error : Object [PANEL.needle] is not a Button\n");
  EXPECT_EQ(errors[2], "Run error : Object [PANEL.needle] is not an Input Field\n");
  EXPECT_EQ(errors[3], "Run error : Cannot find object [PANEL.needle.deeper]\n");
  EXPECT_EQ(errors[4].rfind("Run error : Cannot find object [xxx", 0), 0u);
  EXPECT_EQ(errors[5], "Run error : Object [a.b] is the wrong class\n");
  EXPECT_EQ(errors[6], "Run error : Object [PANEL.needle] is not an Event Label\n");
  EXPECT_EQ(errors[7], "Run error : Object [PANEL.needle] is not a Key\n");
  EXPECT_EQ(errors[8], "Run error : Object [PANEL.needle] is not a Select Object\n");
}

// The empty name is the root CRT, for callers that want a CRT or anything;
// a caller that wants another class gets null, not a CRT to write into as
// that class.
TEST_F(Lookup, TheEmptyNameIsTheRootCrtOnlyWhereACrtWillDo) {
  EXPECT_EQ(KX_find_object("", "", KX_CLASS_ANY), root);
  EXPECT_EQ(KX_find_object(nullptr, nullptr, KX_CLASS_CRT), root);
  EXPECT_TRUE(take_errors().empty());
  // The empty name resolves to the root CRT, which fails the graphic class check; the message
  // shows the empty name in brackets.
  EXPECT_EQ(KX_find_object(nullptr, "", KX_CLASS_GRAPHIC), nullptr);
  const std::vector<std::string> errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Run error : Object [] is not", 0), 0u) << errors[0];
}

TEST_F(Lookup, SetPathMakesNamesRelative) {
  // Unsetting the path first leaves the relative "ref" with no base, so it fails with the
  // '*'-prefixed text.
  Set_Path("*");
  Set_Path("ref");
  std::vector<std::string> errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Run error : Cannot Set_Path to [*ref]\n");
  // An absolute path keeps its text as written, and an empty frame part then resolves "lamp"
  // relative to it.
  Set_Path(".PANEL");
  EXPECT_EQ(KX_get_path_node(), &p->frame);
  EXPECT_STREQ(KX_get_path_text(), ".PANEL");
  EXPECT_EQ(KX_find_object("", "lamp", KX_CLASS_ANY), &p->lamp);
  // A relative Set_Path walks from the current node through the Reference into INNER and appends
  // to the current text.
  Set_Path("ref.INNER");
  EXPECT_EQ(KX_get_path_node(), &p->inner);
  EXPECT_STREQ(KX_get_path_text(), ".PANEL.ref.INNER");
  EXPECT_EQ(KX_find_object("", "inner_go", KX_CLASS_ANY), &p->inner_go);
  // A failed relative path reports the text it would have had and keeps INNER as the path.
  Set_Path("missing");
  errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Run error : Cannot Set_Path to [.PANEL.ref.INNER.missing]\n");
  EXPECT_EQ(KX_get_path_node(), &p->inner) << "a failed Set_Path changes nothing";
  // Under the INNER path the relative name is the full name without the path text and its dot.
  EXPECT_STREQ(KX_get_relative_name(&p->inner_go), "inner_go");
  Set_Path("*");
  EXPECT_EQ(KX_get_path_node(), nullptr);
}

TEST_F(Lookup, FullRelativeAndSplitNames) {
  // The root CRT's full name is empty, so names built on it begin with a dot.
  EXPECT_STREQ(KX_get_full_name(root), "");
  EXPECT_STREQ(KX_get_full_name(&p->needle), ".PANEL.needle");
  EXPECT_STREQ(KX_get_full_name(&p->inner_go), ".PANEL.ref.INNER.inner_go");
  EXPECT_STREQ(KX_get_relative_name(&p->inner_go), "ref.INNER.inner_go");
  // needle's two-part names stay whole as object parts; inner_go splits before its last two parts:
  // "ref" relative and "PANEL.ref" in full.
  const struct {
    gobject* object;
    bool relative;
    const char* frame;
    const char* name;
  } cases[] = {
      {&p->needle, true, "", "needle"},
      {&p->needle, false, "", "PANEL.needle"},
      {&p->inner_go, true, "ref", "INNER.inner_go"},
      {&p->inner_go, false, "PANEL.ref", "INNER.inner_go"},
  };
  for (const auto& c : cases) {
    const char* frame = nullptr;
    const char* name = nullptr;
    KX_split_object_name(c.object, c.relative, &frame, &name);
    EXPECT_STREQ(frame, c.frame);
    EXPECT_STREQ(name, c.name);
  }
}

TEST_F(Lookup, NamePartsAndFrameDotObject) {
  // Null and empty names count nothing, and dots at the ends are not separators.
  EXPECT_EQ(KX_count_name_parts(nullptr), 0);
  EXPECT_EQ(KX_count_name_parts(""), 0);
  EXPECT_EQ(KX_count_name_parts("a"), 1);
  EXPECT_EQ(KX_count_name_parts(".a.b"), 2);
  EXPECT_EQ(KX_count_name_parts("a.b.c."), 3);
  EXPECT_STREQ(KX_frame_dot_object("F", "O"), "F.O");
  EXPECT_STREQ(KX_frame_dot_object("", "O"), "O");
  EXPECT_STREQ(KX_frame_dot_object("F", ""), "F");
  // The 300-character frame fills 254 characters plus the dot, with no room left for the object:
  // 255 characters that end in "ffff.".
  const std::string long_frame(300, 'f');
  const std::string joined = KX_frame_dot_object(long_frame.c_str(), "object");
  EXPECT_EQ(joined.size(), 255u);
  EXPECT_EQ(joined.substr(250), "ffff.");
}

}  // namespace
