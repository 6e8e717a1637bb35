// Test fixtures for plugs: a frame template "DECK" built the way the code
// generator builds one, with objects of a recording "Gauge" class, and a root
// CRT to load it on.
//
// DECK: the Gauges gauge, lamp and scope (which tests dress as a PPI), and the Reference "ref" embedding frame "HOLD" with its Gauge "inner".
#pragma once

#include <string>
#include <vector>

#include "channels/table/chan_test_support.h"
#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/classes/reference.h"

namespace plug_test {

// Gauge plugs: 0 receives a float, 1 sends, 2 receives an int array, 3 a text.
enum : int32_t { VALUE = 0, OUTPUT = 1, ARRAY = 2, TEXT = 3 };

struct deck_block {
  frame_instance frame;
  Plug_Entry plugs[8];
  gobject gauge;
  gobject lamp;
  gobject scope;
  reference_object ref;
  frame_instance hold;
  gobject inner;
};

// What the Gauge class's receive operation saw: object name, status, value.
struct receipt {
  std::string object;
  int status;
  float value;
};
extern std::vector<receipt> receipts;

extern frame_template deck_template;
extern const class_record scope_class;
extern object_desc gauge_desc, lamp_desc, scope_desc, inner_desc;
extern reference_desc ref_desc;

void free_root_crt(crt_record* crt);
// The loaded instance of DECK (instance 0 is "DECK", others "DECK#n").
deck_block* deck(int32_t instance = 0);

class PlugTest : public chan_test::ChannelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One pass and its bookkeeping as the main iteration runs them: the
  // Stimulation update when it is read, the plug update, the deferred frame
  // loads, then the iteration clock and counter move on.
  void Pass(int plug_updates = 1);
  // Moves the injected millisecond clock on.
  static void Advance(int64_t ms);
  // Element offset of a member of a record's data.
  static int32_t Offset(Chan_Record* c, const char* member) {
    return KX_find_chan_member(c, member)->offset;
  }

  crt_record* root = nullptr;
};

}  // namespace plug_test
