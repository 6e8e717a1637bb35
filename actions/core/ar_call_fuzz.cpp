// libFuzzer target: the input chooses an action routine and is decoded by
// its row's layout into a call on the display's test panel, as a peer's call
// would arrive, or one of this process's own.
//
// Layout of one call (an input holds up to eight): two bytes choose the row; one byte chooses the names
// (the input's own texts, or names of the panel's frame and objects) and
// whether a peer calls; then each argument in the row's order: a text as a
// length byte (255 for null) and its bytes, numbers in their width, arrays
// as their elements up to their count, indices as a count byte and words.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "actions/core/collections.h"
#include "actions/core/dispatch.h"
#include "display/frames/frames.h"
#include "display/model/lookup.h"
#include "display/test_support/test_panel_test_support.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

namespace {

void ignore_fatal(const char*, ...) {}

// The test fixture, made afresh for every input so that an input's findings
// reproduce on their own: a root CRT on the recording back-end with the
// panel frame loaded.
struct fuzz_panel : DisplayTest {
  void TestBody() override {}
  using DisplayTest::SetUp;
  using DisplayTest::TearDown;
};

constexpr int32_t ARRAY_ROOM = 4096;

// Counts of arrays stay inside the room the decoder gives them: a caller
// that lies about its array's length is not what is tried here.
int32_t bounded_count(int32_t v) { return v > ARRAY_ROOM ? ARRAY_ROOM : v; }

// A buffer may hold up to 16 million values, and a data set is three of
// them: eight such calls in one input are lawful, and outgrow the memory
// the fuzzer allows. Memory is not what is tried here, so capacities stay
// small (refused ones, zero or less, still come through).
constexpr int32_t CAPACITY_ROOM = 1 << 16;

void run_one(fuzz_reader& in);

}  // namespace

// The routines that print or save write files under names the input gives:
// they are written in a directory of the run's own, which goes at exit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (chdir(fuzz_temp_dir().c_str()) != 0) abort();
  atexit([] {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(fuzz_temp_dir(), ignored))
      std::filesystem::remove_all(entry.path(), ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_panel panel;
  panel.SetUp();
  msg_error_hook = fuzz_print;
  msg_trace_hook = fuzz_print;
  msg_fatal_hook = ignore_fatal;
  KX_get_frame("", "PANEL", 0, 0);
  // Up to eight calls in a row, each from its own slice of the input, so
  // that what one call leaves behind meets the next.
  fuzz_reader in{data, size};
  for (int call = 0; call < 8 && in.more(); ++call) run_one(in);
  KX_reset_collections();
  panel.TearDown();
  return 0;
}

namespace {

void run_one(fuzz_reader& in) {
  const ar_row& row = KX_ar_table[in.take<uint16_t>() % AR_COUNT];
  if (row.id == AR_Exit_Re) return;
  const uint8_t mode = in.take<uint8_t>();

  const int count = ar_arg_count(row);
  ar_value args[AR_MAX_ARGS] = {};
  std::vector<std::string> texts(count);
  std::vector<std::vector<uint8_t>> buffers(count);
  ar_indices indices[AR_MAX_ARGS] = {};
  // Count arguments first, so that arrays know their length.
  for (int i = 0; i < count; ++i) {
    const ar_arg& a = row.args[i];
    switch (a.type) {
      case ar_type::text: {
        uint8_t n = in.take<uint8_t>();
        if (n == 255) {
          args[i].text = nullptr;
        } else {
          // Ended as an 8-bit and as a 16-bit text, at either alignment,
          // as a text of this process or a zero-filled field of a message
          // is.
          texts[i] = in.bytes(n == 254 ? 300 : n) + std::string(3, '\0');
          // No file name reaches out of the run's directory.
          std::replace(texts[i].begin(), texts[i].end(), '/', '_');
          args[i].text = texts[i].c_str();
        }
        break;
      }
      case ar_type::i32:
        args[i].i = in.take<int32_t>();
        break;
      case ar_type::i16:
        args[i].i = in.take<int16_t>();
        break;
      case ar_type::u8:
        args[i].i = in.take<uint8_t>();
        break;
      case ar_type::f32:
        args[i].f = in.take<float>();
        break;
      case ar_type::f64:
        args[i].d = in.take<double>();
        break;
      case ar_type::indices: {
        indices[i].count = in.take<int8_t>();
        for (int32_t& x : indices[i].index) x = in.take<int32_t>();
        args[i].data = &indices[i];
        break;
      }
      default:
        break;
    }
  }
  for (int i = 0; i < count; ++i) {
    const ar_arg& a = row.args[i];
    if (a.count_arg >= 0) args[a.count_arg].i = bounded_count(args[a.count_arg].i);
    if (a.type == ar_type::i32 && std::strcmp(a.name, "capacity") == 0 && args[i].i > CAPACITY_ROOM)
      args[i].i = CAPACITY_ROOM;
  }
  for (int i = 0; i < count; ++i) {
    const ar_arg& a = row.args[i];
    if (a.type == ar_type::none || a.type == ar_type::text || a.type == ar_type::indices ||
        (a.type >= ar_type::i32 && a.type <= ar_type::f64))
      continue;
    // Arrays and outputs: room for any count, the given elements first.
    auto& b = buffers[i];
    b.assign(ARRAY_ROOM * 8 + 64, 0);
    std::string given = in.bytes(in.take<uint8_t>() * 4u);
    std::memcpy(b.data(), given.data(), given.size());
    args[i].out = b.data();
    if ((mode & 0x20) && a.type != ar_type::out_text) args[i].out = nullptr;
  }
  if (row.form != ar_form::none) {
    switch (mode & 3) {
      case 1:
        args[0].text = row.form == ar_form::path ? "PANEL.lamp" : "PANEL";
        if (row.form == ar_form::frame_object) args[1].text = "lamp";
        break;
      case 2:
        args[0].text = row.form == ar_form::crt ? "" : "PANEL";
        if (row.form == ar_form::frame_object) args[1].text = "needle";
        break;
      default:
        break;
    }
  }
  if (mode & 0x10) Add_To_Collection("GROUP", "PANEL", "lamp");
  KX_call_ar_row(row, args, (mode & 4) != 0);
  if (mode & 0x10) Delete_From_Collection("GROUP", "PANEL", "lamp");
}

}  // namespace
