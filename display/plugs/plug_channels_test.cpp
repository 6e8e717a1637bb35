/*
 * Checks the display's plug layer against the probe channel layer. A connected receive plug counts
 * as a reader and reads the channel's value through its scale and offset. With no channel layer
 * installed nothing binds, and every plug call finds nothing connected.
 */
#include "display/plugs/plug_channels.h"

#include <gtest/gtest.h>

#include "display/model/class_record.h"
#include "display/model/node_tree.h"
#include "display/plugs/plugs.h"
#include "display/test_support/probe_channel_test_support.h"

namespace {

// The class's only plug, plug 0, has direction 1, which makes it a receive plug.
const int32_t receives[] = {1};
const class_record gauge = {
    .class_code = KX_CLASS_DIAL,
    .class_name = "Gauge",
    .plug_count = 1,
    .plug_directions = receives,
};

class PlugChannels : public ::testing::Test {
 protected:
  void SetUp() override {
    probe_install();
    object.kind = KX_NODE_OBJECT;
    object.name = "gauge";
    object.cls = &gauge;
  }
  // The plugs are released while the probe is still installed, so the unbind reaches its counts.
  void TearDown() override {
    KX_release_object_plugs(&object);
    probe_remove();
  }
  probe_channel value;
  gobject object{};
};

TEST_F(PlugChannels, TheChannelLayerCountsTheReaderAndHandsOverTheValue) {
  // Scale 2 and offset 1: a written 3 is read as 3 * 2 + 1 = 7.
  Plug_Entry* entry = KX_connect_plug(&object, 0, KX_PLUG_SRC_F32, 1, value.record(), 0, 2.0f, 1.0f);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(probe_of(value.record()).plug_readers, 1);
  value.write(3.0f);
  float v = 0;
  EXPECT_EQ(KX_plug_get_float(entry, -1, &v), KX_PLUG_READ);
  EXPECT_EQ(v, 7.0f);
  KX_disconnect_plug_entry(&object, entry);
  EXPECT_EQ(probe_of(value.record()).plug_readers, 0);
}

// Without a channel layer no plug is bound to a channel and every plug
// operation finds nothing connected; nothing else goes wrong.
TEST_F(PlugChannels, WithoutTheChannelLayerNothingIsBound) {
  kx_plug_channels = nullptr;
  EXPECT_EQ(KX_connect_plug(&object, 0, KX_PLUG_SRC_F32, 1, value.record(), 0, 1.0f, 0.0f), nullptr);
  Plug_Entry entry = value.entry(0);
  float v = 5.0f;
  EXPECT_EQ(KX_plug_get_float(&entry, -1, &v), KX_PLUG_NOT_CONNECTED);
  int32_t* array = nullptr;
  EXPECT_EQ(KX_plug_read_int_array(&entry, -1, &array), KX_PLUG_NOT_CONNECTED);
  // The array read hands out a block even when nothing is connected, so the block is handed back.
  KX_plug_free_int_array(array, 2);
  KX_plug_send(&entry, 0, KX_PLUG_SRC_F32, &v, 1);
  KX_update_receive_plugs();
  // The send reached no channel, so write_stamp stays at -1.
  EXPECT_EQ(probe_of(value.record()).write_stamp, -1);
  EXPECT_EQ(probe_of(value.record()).plug_readers, 0);
}

}  // namespace
