// Instruments bound to channel members through real plugs: the state plug
// brings values in, plug 0 takes the user's changes out, and a member that
// did not change is not read again.
#include <cstring>

#include "channels/table/plug_test_support.h"
#include "display/classes/button.h"
#include "display/classes/dial_private.h"
#include "display/classes/button_private.h"
#include "display/classes/dial.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"

namespace {

using plug_test::deck_template;
using plug_test::PlugTest;

// Negative plug numbers name system plugs. Both instruments here take their shown state from this
// one, and plug 0 carries the user's changes out.
constexpr int32_t kStatePlug = -14;

// Field order follows the constructor: the frame comes first so the frame_instance pointer casts
// back to the block, the eight plug slots match the count given to KX_frame_create, and the three
// state nodes match the button's state_count.
struct bench_block {
  frame_instance frame;
  Plug_Entry plugs[8];
  bslite_object button;
  sub_gnode states[3];
  dial_object knob;
};

const char* const names[] = {"LOW", "MID", "HIGH"};
// A three-state button that starts in state 1 and may receive on every pass.
const bslite_desc button_desc = [] {
  bslite_desc d{};
  d.head.name = "button";
  d.head.receive_period = 1;
  d.state_count = 3;
  d.initial_state = 1;
  d.state_names = names;
  return d;
}();
const dial_range knob_range = {0, 100, {}, 0, 3000};
const dial_desc knob_desc = [] {
  dial_desc d{};
  d.head.name = "knob";
  d.head.receive_period = 1;
  d.range = &knob_range;
  return d;
}();

// Drops whatever the instruments post, so pushes need no event handling behind them.
void ignore_event(uint32_t, int32_t, const char*, ...) {}

frame_template bench_template;
frame_desc bench_desc;

// Builds the objects in node-tree order. Each begin is matched by an end: three state nodes, then
// the close of the button at 158; a moving node, then the close of the knob at 162; the close of
// the frame at 163. With no block given, one is allocated from the BENCH template.
frame_instance* bench_create(frame_instance* block, int32_t kind, int32_t instance) {
  auto* b = reinterpret_cast<bench_block*>(block ? block : KX_alloc_frame_instance(&bench_template));
  KX_frame_create(&b->frame, &bench_desc, instance, kind, 8, b->plugs, nullptr);
  KX_button_create(&b->button, &button_desc, b->states);
  for (int32_t k = 1; k <= 3; ++k) {
    KX_begin_state_gnode(k, nullptr);
    KX_end_state_gnode();
  }
  KX_end_object_gnode();
  KX_knob_create(&b->knob, &knob_desc);
  KX_begin_moving_gnode();
  KX_end_moving_gnode();
  KX_end_object_gnode();
  KX_end_object_gnode();
  return &b->frame;
}

class InstrumentPlugs : public PlugTest {
 protected:
  // Both templates are registered so DECK stays loadable. BENCH instance 0 is then loaded on the
  // root CRT and found under its plain name.
  void SetUp() override {
    PlugTest::SetUp();
    engine.post_event = ignore_event;
    bench_template = frame_template{};
    bench_template.name = "BENCH";
    bench_template.instance_size = sizeof(bench_block);
    bench_template.constructor = bench_create;
    bench_desc = frame_desc{};
    bench_desc.head.name = "BENCH";
    bench_desc.head.receive_period = 1;
    bench_desc.tmpl = &bench_template;
    static frame_template* const templates[] = {&deck_template, &bench_template, nullptr};
    KX_register_frame_templates(templates);
    KX_get_frame("", "BENCH", 0, 0);
    b = reinterpret_cast<bench_block*>(KX_find_in_table(&root->names, "BENCH"));
    ASSERT_NE(b, nullptr);
  }
  // Takes type, element count and offset from the member's row and connects with no conversion
  // (scale 1, offset 0). With no channel given it uses Ship.
  Plug_Entry* Connect(gobject* object, int32_t plug, const char* member, Chan_Record* channel = nullptr) {
    if (!channel) channel = Ship();
    const Chan_Member_Row* row = KX_find_chan_member(channel, member);
    return KX_connect_plug(object, plug, row->type, row->element_count, channel, row->offset, 1.0f, 0.0f);
  }
  // Goes through the channel layer with a release write, which marks the member new so conditional
  // plug reads see it. A raw memcpy would not.
  void WriteSpeed(float v) {
    const Chan_Member_Row* row = KX_find_chan_member(Ship(), "speed");
    KX_write_chan_member(&v, KX_PLUG_SRC_F32, 1, 1.0f, 0.0f, Ship(), row->offset, row->type, row->element_count,
                         KX_CHAN_WRITE_RELEASE, 0);
  }
  template <typename T>
  T Member(const char* member) {
    T v;
    memcpy(&v, Ship()->data + KX_find_chan_member(Ship(), member)->offset, sizeof v);
    return v;
  }
  bench_block* b = nullptr;
};

TEST_F(InstrumentPlugs, AButtonTakesItsStateFromTheStatePlugAndSendsItsPresses) {
  ASSERT_NE(Connect(&b->button, kStatePlug, "speed"), nullptr);
  // The output goes to another channel: a write marks its whole channel new.
  Plug_Entry* output = Connect(&b->button, 0, "light", Cabin());
  ASSERT_NE(output, nullptr);
  // The first pass takes up the initial state before the member is written.
  Pass();
  WriteSpeed(3.5f);
  Pass();
  EXPECT_EQ(b->button.state, 3);
  // The press goes out on plug 0 and reaches Cabin's light member at once, without waiting for a
  // pass.
  KX_button_push(&b->button, 1, 1);
  EXPECT_EQ(b->button.state, 1);
  int32_t light;
  memcpy(&light, output->channel->data + output->byte_offset, sizeof light);
  EXPECT_EQ(light, 1) << "the press reached the member";
  // Moves past the receive period, so only an unchanged member can explain why the state stays 1.
  Advance(100);
  Pass();
  EXPECT_EQ(b->button.state, 1) << "the state plug's member did not change: not read again";
  WriteSpeed(2);
  Advance(100);
  Pass();
  EXPECT_EQ(b->button.state, 2);
}

TEST_F(InstrumentPlugs, AKnobSendsItsValueAndItsInitialValue) {
  ASSERT_NE(Connect(&b->knob, 0, "heading"), nullptr);
  ASSERT_NE(Connect(&b->knob, kStatePlug, "speed"), nullptr);
  // Sends the knob's starting value, 0, before any push.
  KX_knob_send_plugs(&b->knob);
  EXPECT_EQ(Member<double>("heading"), 0.0);
  KX_knob_push(&b->knob, 60, 1, 1);
  EXPECT_EQ(Member<double>("heading"), 60.0);
  WriteSpeed(25);
  Pass();
  EXPECT_FLOAT_EQ(b->knob.value, 25);
  // Setting the value from the state plug does not write it back out through plug 0.
  EXPECT_EQ(Member<double>("heading"), 60.0) << "a received value is not sent on";
}

}  // namespace
