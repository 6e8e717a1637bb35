// libFuzzer target: a Text Field edited by keys, bindings and the editing
// operations its routines call, drawn and clicked now and then; after every
// step its text, length, caret, buffer and measures must agree.
//
// Input: a byte of settings (multi-line, auto-scroll, caret shown, scroll
// bars), a maximum length byte, an initial text (length byte and bytes),
// then steps, each an operation byte and its operands.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/classes/field/field_edit.h"
#include "display/classes/text_field/text_field_private.h"
#include "display/input/input_record.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

namespace {

void ignore_fatal(const char*, ...) {}

struct fuzz_frame : InstrumentTest {
  void TestBody() override {}
  using InstrumentTest::load;
  using InstrumentTest::redraw_notes;
  using InstrumentTest::SetUp;
  using InstrumentTest::TearDown;
};

// Text as the routines hand it over: a length byte, then bytes up to the
// first zero.
std::string text(fuzz_reader& in) {
  const std::string s = in.bytes(in.byte());
  return s.substr(0, s.find('\0'));
}

// Keys worth more than their share of random words: the default bindings,
// a line feed and plain characters.
const int32_t special_keys[] = {0xFF0D, 0xFF51, 0xFF53, 0xFF52, 0xFF54, 0xFF08, 0xFFFF, 0xFF50, 0xFF57, '\n', 'a', ' '};

void check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "Text Field inconsistent: %s\n", what);
  abort();
}

void check_field(const tf_object& o) {
  const tf_record* r = o.rec;
  check(r != nullptr, "no record");
  const int32_t chars = r->text ? r->length - 1 : 0;
  if (r->text) {
    check(r->length >= 1, "a text with no length");
    check(r->text[r->length - 1] == 0, "the text does not end at its length");
    check(std::strlen(r->text) == static_cast<size_t>(chars), "the text's length is not the stored one");
    // The whole of the last block is the buffer's (the sanitizer sees a
    // buffer smaller than its block count).
    const size_t size = static_cast<size_t>((r->length - 1) / KX_TF_BLOCK + 1) * KX_TF_BLOCK;
    volatile char last = r->text[size - 1];
    (void)last;
  } else {
    check(r->length == 0, "no text but a length");
  }
  check(r->f.caret >= 0 && r->f.caret <= chars, "the caret is outside the text");
  check(chars <= r->max_length, "more characters than the maximum");
  const tf_layout* L = r->layout;
  check(L != nullptr, "no layout");
  for (float v : {L->hscroll, L->vscroll, L->caret_x, L->caret_y, L->text_width, L->text_height}) {
    check(std::isfinite(v), "a measure is not finite");
  }
  check(L->hscroll >= 0 && L->vscroll >= 0, "a scroll offset is negative");
  check(L->text_width >= 0 && L->text_height >= 0, "a text measure is negative");
  check(L->caret_y >= 0, "the caret is above the text");
  if (chars > 0) {
    int32_t feeds = 0;
    for (int32_t i = 0; i < chars; ++i) feeds += r->text[i] == '\n';
    check(L->line_count == feeds + 1, "the line count is not the text's");
  }
}

// What the routines do after an operation that moves text under the caret.
void settle(tf_object& o) {
  tf_record* r = o.rec;
  const int32_t chars = r->text ? r->length - 1 : 0;
  if (r->f.caret > chars) r->f.caret = chars;
  KX_tf_measure_text(&o);
  KX_tf_locate_caret(&o);
  KX_tf_scroll_to_caret(&o);
}

void step(fuzz_reader& in, fuzz_frame& frame, tf_object& o) {
  switch (in.take<uint8_t>() % 12) {
    case 0:
      KX_tf_key(&o, in.take<int32_t>());
      break;
    case 1:
    case 2:
      KX_tf_key(&o, special_keys[in.take<uint8_t>() % (sizeof special_keys / sizeof special_keys[0])]);
      break;
    case 3: {
      const auto position = static_cast<int32_t>(in.take<int16_t>());
      const std::string t = text(in);
      if (KX_tf_insert_chars(&o, position, t.c_str(), static_cast<int32_t>(t.size()))) settle(o);
      break;
    }
    case 4: {
      const auto position = static_cast<int32_t>(in.take<int16_t>());
      const auto n = static_cast<int32_t>(in.take<int16_t>());
      if (KX_tf_delete_chars(&o, position, n)) settle(o);
      break;
    }
    case 5: {
      const std::string t = text(in);
      KX_tf_insert_at_caret(&o, t.c_str(), static_cast<int32_t>(t.size()));
      break;
    }
    case 6:
      KX_tf_backspace(&o, in.take<int16_t>());
      break;
    case 7: {
      const uint32_t first = in.take<uint16_t>() | 0xFF00u;
      const int32_t count = in.take<uint8_t>() % 4;
      uint8_t actions[KX_TF_MAX_ACTIONS + 1] = {};
      const int32_t n = in.take<uint8_t>() % (KX_TF_MAX_ACTIONS + 1);
      for (int32_t i = 0; i < n; ++i) actions[i] = in.take<uint8_t>() % 24;
      KX_tf_bind_keys(first, count, actions, n);
      break;
    }
    case 8:
      KX_tf_caret_from_point(&o, in.take<float>(), in.take<float>());
      break;
    case 9:
      frame.redraw_notes();
      break;
    case 10: {
      input_record record{};
      record.object = &o;
      const uint8_t notify = in.take<uint8_t>();
      KX_tf_input(&record, notify & 1, 1, 0, in.take<float>(), in.take<float>(), 0);
      break;
    }
    case 11: {
      const uint8_t which = in.take<uint8_t>();
      if (which & 1) o.rec->f.multi_line = !o.rec->f.multi_line;
      if (which & 2) o.rec->f.auto_scroll = !o.rec->f.auto_scroll;
      if (which & 4) o.rec->f.editable = !o.rec->f.editable;
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_frame frame;
  frame.SetUp();
  msg_error_hook = fuzz_print;
  msg_fatal_hook = ignore_fatal;
  KX_tf_reset_for_tests();
  fuzz_reader in{data, size};
  const uint8_t settings = in.take<uint8_t>();
  const int32_t max_length = in.take<uint8_t>() * 4;
  const std::string initial = text(in);
  tf_desc desc{};
  desc.head.name = "tf";
  desc.head.receive_period = 1;
  desc.head.box[1] = desc.head.box[3] = 1000;
  desc.f.box[0] = 100, desc.f.box[1] = 600, desc.f.box[2] = 100, desc.f.box[3] = 600;
  desc.f.editable = 1;
  desc.f.multi_line = settings & 1;
  desc.f.auto_scroll = (settings >> 1) & 1;
  desc.f.caret_shown = (settings >> 2) & 1;
  desc.f.hbar = desc.f.vbar = (settings >> 3) & 1;
  desc.f.scroll_bar_mode = (settings >> 4) & 3;
  desc.f.bevel_width = (settings >> 6) & 3;
  desc.f.font_row = -1;
  desc.text = initial.size() <= static_cast<size_t>(max_length) ? initial.c_str() : nullptr;
  desc.length = desc.text ? static_cast<int32_t>(initial.size()) + 1 : 0;
  desc.max_length = max_length;
  tf_object field{};
  frame.load([&] {
    KX_tf_init(&field, &desc);
    KX_end_object_gnode();
  });
  if (field.rec) {
    check_field(field);
    for (int n = 0; n < 256 && in.more(); ++n) {
      step(in, frame, field);
      check_field(field);
    }
  }
  KX_tf_reset_for_tests();
  frame.TearDown();
  return 0;
}
