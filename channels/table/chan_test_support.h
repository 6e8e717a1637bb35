// Test fixtures shared by the channel and plug tests: two process-wide
// channels (one FAST, one QUEUED) and one LOCAL channel, a clean channel
// state per test, and a stand-in ATN engine that records "Sim_Error".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "channels/table/channel.h"
#include "channels/table/channels_install.h"
#include "display/plugs/plugs.h"
#include "channels/table/stimulation.h"
#include "display/plugs/system_plugs.h"
#include "display/update/update_state.h"
#include "kernel/atn/atn.h"
#include "kernel/main/options.h"
#include "support/util/msg_capture.h"

namespace chan_test {

// "Ship": FAST, process-wide.
inline const Chan_Member_Row ship_members[] = {
    {"speed", KX_CHAN_FLOAT, 0, 1, 1, {1, 0, 0}},
    {"grid", KX_CHAN_INT, 4, 20, 2, {4, 5, 0}},
    {"name", KX_CHAN_CHAR, 84, 8, 1, {8, 0, 0}},
    {"cube", KX_CHAN_SHORT, 92, 24, 3, {2, 3, 4}},
    {"heading", KX_CHAN_DOUBLE, 144, 3, 1, {3, 0, 0}},
};
constexpr int32_t ship_size = 168;

// "Orders": QUEUED, process-wide.
inline const Chan_Member_Row order_members[] = {
    {"count", KX_CHAN_INT, 0, 1, 1, {1, 0, 0}},
    {"value", KX_CHAN_FLOAT, 4, 1, 1, {1, 0, 0}},
};
constexpr int32_t orders_size = 8;

// "Cabin": FAST, LOCAL.
inline const Chan_Member_Row cabin_members[] = {
    {"light", KX_CHAN_INT, 0, 1, 1, {1, 0, 0}},
    {"temp", KX_CHAN_FLOAT, 4, 1, 1, {1, 0, 0}},
};
constexpr int32_t cabin_size = 8;

// The codes the channel code stores in "Sim_Error".
inline std::string sim_errors;
inline int32_t* store_integer(const char* name, int32_t value) {
  static int32_t slot;
  sim_errors += std::string(name) + "=" + std::to_string(value) + ";";
  slot = value;
  return &slot;
}
inline kx_atn_engine_service recording_engine() {
  kx_atn_engine_service t{};
  t.store_integer_global = store_integer;
  return t;
}

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    channels_install();
    KX_reset_chan_table_for_tests();
    KX_reset_chan_access_for_tests();
    KX_reset_stimulation_for_tests();
    KX_reset_plugs_for_tests();
    KX_reset_system_plugs_for_tests();
    KX_options_reset_for_tests();
    KX_iteration_counter = 0;
    sim_errors.clear();
    engine = recording_engine();
    saved_engine = kx_atn_engine;
    kx_atn_engine = &engine;
    Chan_Record* records[] = {&ship.head, &orders.head, &cabin.head, nullptr};
    KX_init_chan_table(records);
  }
  void TearDown() override {
    kx_atn_engine = saved_engine;
    for (Chan_Record* c : {Ship(), Orders(), Cabin()}) KX_free_chan_blocks(c);
    KX_reset_plugs_for_tests();
    KX_reset_system_plugs_for_tests();
    KX_reset_chan_table_for_tests();
    KX_reset_chan_access_for_tests();
  }

  Chan_Record* Ship() { return &ship.head; }
  Chan_Record* Orders() { return &orders.head; }
  Chan_Record* Cabin() { return &cabin.head; }

  // The next iteration, as the update cycle's bookkeeping counts it.
  void NextIteration() { KX_iteration_counter = KX_next_iteration(KX_iteration_counter); }

  Chan_Static<ship_size> ship = KX_chan_static<ship_size>("Ship", 0, 0, ship_members, 5);
  Chan_Static<orders_size> orders = KX_chan_static<orders_size>("Orders", 0, 1, order_members, 2);
  Chan_Static<cabin_size> cabin = KX_chan_static<cabin_size>("Cabin", 1, 0, cabin_members, 2);
  kx_atn_engine_service engine{};
  const kx_atn_engine_service* saved_engine = nullptr;
};

}  // namespace chan_test
