/*
 * Builds the DECK frame fixture and the PlugTest fixture that the plug tests share. deck_create
 * lays out DECK's objects in node-tree order, and each one uses the Gauge class, whose receive
 * operation makes a conditional read of plug VALUE and appends each new value to receipts.
 * PlugTest::SetUp installs the test clock, registers DECK and makes a root CRT. Pass then runs the
 * steps of one main iteration. TearDown frees the root CRT and everything that hangs from it
 * before the channel fixture tears down.
 */
#include "channels/table/plug_test_support.h"

#include <cstring>

#include "display/model/attr_override.h"
#include "display/model/class_record.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/test_support/test_panel_test_support.h"
#include "display/update/redraw.h"
#include "display/update/update_state.h"
#include "display/frames/window_crts.h"
#include "platform/os/time_base.h"
#include "support/util/mem.h"

namespace plug_test {

// Cleared in each SetUp. Only gauge_receive appends to it, in receive-chain order.
std::vector<receipt> receipts;

namespace {

// Reads conditionally since the object's last receive, so unchanged, held or unconnected members
// leave no receipt. Plugs other than VALUE are skipped.
void gauge_receive(gobject* object) {
  for (Plug_Entry* e = object->plugs->receive_entries; e; e = e->next) {
    if (e->plug != VALUE) continue;
    float v = 0.0f;
    const int status = KX_plug_get_float(e, object->plugs->last_receive_iteration, &v);
    if (status == KX_PLUG_READ) receipts.push_back({object->name, status, v});
  }
}

// Index by plug number: 1 marks a receiving plug, 0 the sending plug OUTPUT.
const int32_t gauge_directions[] = {1, 0, 1, 1};
const class_record gauge_class = {
    .class_code = KX_CLASS_DIAL,
    .class_name = "Gauge",
    .own_viewport = 0,
    .plug_count = 4,
    .plug_directions = gauge_directions,
    .receive_plugs = gauge_receive,
};
}  // namespace

// The same, taking the target intensity the Object Receive system plug sets.
// It is no CRT: the display would take its object for a crt_record.
const class_record scope_class = {
    .class_code = KX_CLASS_PPI,
    .class_name = "Scope",
    .own_viewport = 0,
    .plug_count = 4,
    .plug_directions = gauge_directions,
    .receive_plugs = gauge_receive,
    .flags = KX_CLASS_TAKES_TARGETS,
};

namespace {

// Gives every fixture object the same flash settings. Only the name and receive period differ.
object_desc head(const char* name, int32_t period) {
  object_desc d{};
  d.name = name;
  d.receive_period = period;
  d.flash_period = 1000;
  d.flash_duty = 50;
  return d;
}

// A Gauge has no children, so its node opens and closes here. Scope goes through this too and gets
// gauge_class.
void gauge_create(gobject* g, const object_desc* desc) {
  g->cls = &gauge_class;
  KX_init_object_gnode(g, desc);
  KX_finish_object_init(g);
  KX_end_object_gnode();
}

frame_desc deck_desc = square_frame_desc(head("DECK", 1), &deck_template, 0, 100, false);
frame_desc hold_desc = square_frame_desc(head("HOLD", 1), nullptr, 0, 10, false);
}  // namespace

reference_desc ref_desc{head("ref", 1)};

namespace {

// Nesting: gauge, lamp and scope sit directly in DECK. The reference holds frame HOLD with inner.
// The ends close HOLD, then the reference, then DECK, in that order.
frame_instance* deck_create(frame_instance* block, int32_t kind, int32_t instance) {
  auto* b = reinterpret_cast<deck_block*>(block ? block : KX_alloc_frame_instance(&deck_template));
  KX_frame_create(&b->frame, &deck_desc, instance, kind, 8, b->plugs, nullptr);
  gauge_create(&b->gauge, &gauge_desc);
  gauge_create(&b->lamp, &lamp_desc);
  gauge_create(&b->scope, &scope_desc);
  KX_reference_create(&b->ref, &ref_desc);
  KX_frame_create(&b->hold, &hold_desc, 0, kind, 0, nullptr, nullptr);
  gauge_create(&b->inner, &inner_desc);
  KX_end_object_gnode();
  KX_finish_reference();
  KX_end_object_gnode();
  return &b->frame;
}

}  // namespace

object_desc gauge_desc = head("gauge", 1);
object_desc lamp_desc = head("lamp", 100);  // receives at most every 100 ms
object_desc scope_desc = head("scope", 1);
object_desc inner_desc = head("inner", 1);

frame_template deck_template = test_template("DECK", sizeof(deck_block), deck_create);

// Frames go first. The receive chain is cleared before any entry is freed, so the chain never
// points into freed memory. Each entry's request block is freed at the size of a load request.
void free_root_crt(crt_record* crt) {
  KX_remove_all_frames(crt);
  // A root CRT has no frame pool: its plug record and entries come from the
  // allocator and live as long as the run, which here is the test.
  if (Plug_Record* r = crt->plugs) {
    KX_clear_receive_chain();
    for (Plug_Entry* list : {r->receive_entries, r->send_entries}) {
      while (list) {
        Plug_Entry* next = list->next;
        KX_disconnect_plug_entry(crt, list);
        if (list->request_block) mem_free(list->request_block, sizeof(KX_load_frame_request));
        mem_delete(list);
        list = next;
      }
    }
    mem_delete(r);
    crt->plugs = nullptr;
  }
  if (crt->overrides) mem_delete(crt->overrides);
  crt->overrides = nullptr;
  KX_free_root_crt(crt);
}

// Uses the same naming call as the loader, so instance 2 is found under the name loading gave it.
deck_block* deck(int32_t instance) {
  char name[32];
  KX_make_frame_name("DECK", instance, name, sizeof name);
  return reinterpret_cast<deck_block*>(KX_find_in_table(&KX_root_crt->names, name));
}

void PlugTest::SetUp() {
  ChannelTest::SetUp();
  start_recording_gil();
  receipts.clear();
  // The clock must be in place before KX_get_time sets the first iteration time.
  install_test_clock(5000);
  KX_get_time(&KX_iteration_time);
  static frame_template* const templates[] = {&deck_template, nullptr};
  KX_register_frame_templates(templates);
  KX_set_first_frame_pending();
  root = make_root_crt();
}

void PlugTest::TearDown() {
  free_root_crt(root);
  stop_recording_gil();
  remove_test_clock();
  ChannelTest::TearDown();
}

void PlugTest::Advance(int64_t ms) { test_clock_ms += ms; }

// The time is read after the plug update and the deferred loads, so each pass receives with the
// time taken at the end of the pass before. Advance(17) over six passes gives 102 ms in pass 7.
void PlugTest::Pass(int plug_updates) {
  if (KX_stimulation_in_use()) KX_update_stimulation();
  for (int i = 0; i < plug_updates; ++i) KX_update_receive_plugs();
  KX_do_deferred_frame_loads();
  KX_get_time(&KX_iteration_time);
  NextIteration();
}

}  // namespace plug_test
