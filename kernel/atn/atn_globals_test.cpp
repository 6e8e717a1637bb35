// The global variable store.
#include "kernel/atn/atn_globals.h"

#include <cstring>
#include <string>

#include "kernel/atn/atn_test_support.h"

namespace {

using namespace atn_test;
using Globals = engine_test;

// Absent names read back as -1, -1.0 and "" in the three tables. An increment or append on an
// absent name creates no row, and only the integer increment prints a warning into the fixture's
// collected errors.
TEST_F(Globals, AbsentNamesGiveDefaultsAndCreateNothing) {
  EXPECT_EQ(Retrieve_Integer_Global("nothing"), -1);
  EXPECT_EQ(Retrieve_Float_Global("nothing"), -1.0f);
  EXPECT_STREQ(Retrieve_String_Global("nothing"), "");
  Increment_Float_Global("nothing", 2.0f);
  Append_String_Global("nothing", "x");
  EXPECT_EQ(errors, "") << "silent for floats and texts";
  Increment_Integer_Global("nothing", 1);
  EXPECT_EQ(errors, "Warning: No entry present for nothing.\n");
  // Reading again after the increment and the append shows that neither of them stored a row.
  EXPECT_EQ(Retrieve_Integer_Global("nothing"), -1);
  EXPECT_EQ(Retrieve_Float_Global("nothing"), -1.0f);
  EXPECT_STREQ(Retrieve_String_Global("nothing"), "");
}

// One name is stored in all three tables and gets three separate rows. The pointers returned by
// the stores keep seeing later increments and appends.
TEST_F(Globals, StoreRetrieveIncrementAndLivePointers) {
  int32_t* i = Store_Integer_Global("count", 5);
  float* f = Store_Float_Global("count", 1.5f);
  char* s = Store_String_Global("count", "five");
  EXPECT_EQ(Retrieve_Integer_Global("count"), 5) << "a float, an integer and a text of one name are separate";
  EXPECT_EQ(Retrieve_Float_Global("count"), 1.5f);
  EXPECT_STREQ(Retrieve_String_Global("count"), "five");
  // Worked through: 5 + 2 = 7, 1.5 + 0.25 = 1.75, and "five" + "!" = "five!". The checks after
  // this read them back through the earlier pointers.
  Increment_Integer_Global("count", 2);
  Increment_Float_Global("count", 0.25f);
  Append_String_Global("count", "!");
  EXPECT_EQ(*i, 7);
  EXPECT_EQ(*f, 1.75f);
  EXPECT_STREQ(s, "five!");
  // Storing again under a known name hands back the same row pointer. INT32_MAX + 1 then wraps to
  // INT32_MIN.
  EXPECT_EQ(Store_Integer_Global("count", INT32_MAX), i) << "the same row again";
  Increment_Integer_Global("count", 1);
  EXPECT_EQ(*i, INT32_MIN) << "wraps in 32 bits";
  EXPECT_EQ(errors, "");
}

// Exactly 19 characters fits with no warning and is found under its full name.
TEST_F(Globals, LongNamesAreCutToNineteenCharacters) {
  const std::string nineteen(19, 'n');
  Store_Integer_Global(nineteen.c_str(), 19);
  EXPECT_EQ(Retrieve_Integer_Global(nineteen.c_str()), 19);
  EXPECT_EQ(errors, "");

  // The 23-character name warns and is stored under its first 19 characters. A lookup with the
  // full name is not cut the same way and finds nothing, so a second store under the long name
  // also misses and takes a further row; the first row keeps 1.
  const std::string longer = std::string(19, 'l') + "TAIL";
  Store_Integer_Global(longer.c_str(), 1);
  EXPECT_EQ(errors, "Warning:Global Variable Name too long ( max 19).\n");
  EXPECT_EQ(Retrieve_Integer_Global(longer.substr(0, 19).c_str()), 1);
  EXPECT_EQ(Retrieve_Integer_Global(longer.c_str()), -1) << "not found under the long name";
  Store_Integer_Global(longer.c_str(), 2);
  EXPECT_EQ(Retrieve_Integer_Global(longer.substr(0, 19).c_str()), 1) << "the second store took a further row";
}

// A 100-character text warns and keeps its first 99 characters.
TEST_F(Globals, LongTextsAreCutToNinetyNineCharacters) {
  const std::string hundred(100, 't');
  Store_String_Global("text", hundred.c_str());
  EXPECT_EQ(errors, "Warning:Global Variable String too long ( max 99).\n");
  EXPECT_EQ(std::string(Retrieve_String_Global("text")), hundred.substr(0, 99));

  errors.clear();
  // Appending 10 characters to 95 would give 105. Only 4 fit under the 99 limit, so the result is
  // the 95 characters plus "0123", and the source text is left unchanged.
  const std::string ninety_five(95, 'a');
  const char tail[] = "0123456789";
  Store_String_Global("text", ninety_five.c_str());
  Append_String_Global("text", tail);
  EXPECT_EQ(errors, "Warning:Global Variable String too long ( max 99).\n");
  EXPECT_EQ(std::string(Retrieve_String_Global("text")), ninety_five + "0123");
  EXPECT_STREQ(tail, "0123456789");
}

// v1 to v99 fill 99 rows. v100 takes the 100th row and warns "Overflow" as it does so. Storing
// v100 again finds that row and does not warn. v101 warns and overwrites the last row, so v100 is
// gone, while v1 to v99 are intact.
TEST_F(Globals, FullTableKeepsReusingItsLastRow) {
  char name[20];
  for (int n = 1; n <= 99; ++n) {
    snprintf(name, sizeof name, "v%d", n);
    Store_Float_Global(name, static_cast<float>(n));
  }
  EXPECT_EQ(errors, "");
  Store_Float_Global("v100", 100);
  EXPECT_EQ(errors, "Warning:Float Table Overflow.\n");
  errors.clear();
  EXPECT_EQ(Retrieve_Float_Global("v100"), 100.0f) << "the last row is found again";
  Store_Float_Global("v100", 100.5f);
  EXPECT_EQ(errors, "") << "storing it again is no new name";
  Store_Float_Global("v101", 101);
  EXPECT_EQ(errors, "Warning:Float Table Overflow.\n");
  EXPECT_EQ(Retrieve_Float_Global("v100"), -1.0f) << "replaced by v101";
  EXPECT_EQ(Retrieve_Float_Global("v101"), 101.0f);
  for (int n = 1; n <= 99; ++n) {
    snprintf(name, sizeof name, "v%d", n);
    ASSERT_EQ(Retrieve_Float_Global(name), static_cast<float>(n)) << name;
  }
}

// A 16-bit text: lead unit 0xFEFF, then the units, then a zero unit.
std::string wide_text(size_t units) {
  // Byte layout: FF FE, then two bytes per unit, then two zero bytes, so the size is 2 + 2 × units
  // + 2. For 80 units that is 164, and for 10 units it is 24.
  std::string bytes = "\xFF\xFE";
  // The length-2 constructor keeps the embedded zero byte, which the plain literal would drop.
  for (size_t i = 0; i < units; ++i) bytes += std::string("A\0", 2);
  bytes += std::string("\0\0", 2);
  return bytes;
}

// Over an existing row, a 24-byte 16-bit text is copied whole, including its two-byte terminator.
TEST_F(Globals, SixteenBitTextOverAnExistingRowFitsItsField) {
  Store_String_Global("wide", "old");
  Store_String_Global("next", "neighbour");
  const std::string fits = wide_text(10);
  char* field = Store_String_Global("wide", fits.data());
  EXPECT_EQ(memcmp(field, fits.data(), fits.size()), 0) << "copied whole with its terminator";
  EXPECT_EQ(errors, "");

  // The 164 bytes do not fit the field. The first 98 bytes are kept, and bytes 98 and 99 become a
  // zero 16-bit unit, so the neighbouring row "next" is untouched.
  const std::string too_long = wide_text(80);  // 164 bytes
  field = Store_String_Global("wide", too_long.data());
  EXPECT_EQ(errors, "Warning:Global Variable String too long ( max 99).\n");
  EXPECT_EQ(memcmp(field, too_long.data(), 98), 0);
  EXPECT_EQ(field[98], 0);
  EXPECT_EQ(field[99], 0);
  EXPECT_STREQ(Retrieve_String_Global("next"), "neighbour");

  errors.clear();
  const std::string fresh = wide_text(3);
  // A new row copies the text as 8-bit text, stopping at the first zero byte, which leaves FF FE
  // 'A'.
  EXPECT_STREQ(Store_String_Global("newwide", fresh.data()), "\xFF\xFE" "A") << "a new row stores 8-bit text";
}

// With the action-routine trace on, each operation prints the root window name "panel" as its
// prefix. Floats are printed with six decimals.
TEST_F(Globals, OperationsTraceWithThePrefix) {
  KX_trace_logic = 1;
  KX_set_root_window_names("panel", "w");
  Store_String_Global("s", "v");
  Store_Float_Global("f", 1.5f);
  Store_Integer_Global("i", 3);
  Retrieve_String_Global("s");
  Retrieve_Float_Global("f");
  Retrieve_Integer_Global("i");
  Append_String_Global("s", "w");
  Increment_Float_Global("f", 1);
  Increment_Integer_Global("i", -1);
  EXPECT_EQ(traces,
            "panel:Store_String_Global( \"s\", \"v\" )\n"
            "panel:Store_Float_Global( \"f\", 1.500000 )\n"
            "panel:Store_Integer_Global( \"i\", 3 )\n"
            "panel:Retrieve_String_Global( \"s\" )\n"
            "panel:Retrieve_Float_Global( \"f\" )\n"
            "panel:Retrieve_Integer_Global( \"i\" )\n"
            "panel:Append_String_Global( \"s\", \"w\" )\n"
            "panel:Increment_Float_Global( \"f\", 1.000000 )\n"
            "panel:Increment_Integer_Global( \"i\", -1 )\n");
}

// The service table's store slots reach the same tables as the direct calls.
TEST_F(Globals, EngineSlotsStoreTheSameValues) {
  atn_engine_hooks.store_integer_global("Sim_Error", 3);
  atn_engine_hooks.store_string_global("Root_Crt_Window", "panel");
  atn_engine_hooks.store_float_global("f", 2.5f);
  EXPECT_EQ(Retrieve_Integer_Global("Sim_Error"), 3);
  EXPECT_STREQ(Retrieve_String_Global("Root_Crt_Window"), "panel");
  EXPECT_EQ(Retrieve_Float_Global("f"), 2.5f);
}

}  // namespace
