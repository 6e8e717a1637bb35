// libFuzzer target for the plot data stream: every input is parsed into a
// real point store of 16 points whose axes scroll both ways, with no plugs
// connected; the store's filled count and write index must stay in range.
//
// Built on its own from the parser's and the point store's sources
// (cmake/Kivo.cmake, kivo_fuzz), so what they ask of the plug layer and the
// update cycle is answered here.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "display/classes/instrument.h"
#include "display/classes/plot/plot_private.h"
#include "display/plugs/plugs.h"
#include "display/update/redraw.h"
#include "kernel/main/options.h"
#include "support/util/real_to_int.h"

kx_option_state KX_options{};
void KX_plug_send(Plug_Entry*, int32_t, int32_t, const void*, int32_t) {}
void KX_set_plug_always_new(Plug_Entry*, int32_t, int32_t) {}
int KX_plug_read_float(Plug_Entry*, int32_t, float*) { return KX_PLUG_NOT_CONNECTED; }
int KX_plug_read_floats(Plug_Entry*, int32_t, float*, int32_t) { return KX_PLUG_NOT_CONNECTED; }
int KX_plug_read_ints(Plug_Entry*, int32_t, int32_t*, int32_t) { return KX_PLUG_NOT_CONNECTED; }
int KX_plug_read_string(Plug_Entry*, int32_t, char**) { return KX_PLUG_NOT_CONNECTED; }
void KX_plug_free_string(char*, int32_t) {}
void KX_set_gnode_dirty(gnode*, uint32_t) {}
int32_t KX_trunc_int(double v) { return real_to_int32_saturated(v); }

namespace {

constexpr int32_t kCapacity = 16;

struct fuzz_plot {
  float xy[2 * kCapacity];
  uint32_t colors[kCapacity];
  plot_point_store store{};
  plot_axis x{}, y{};
  plot_axis_pair pair{};
  plot_object plot{};
};

fuzz_plot& fresh() {
  static fuzz_plot f;
  f.store = plot_point_store{};
  f.store.xy = f.xy;
  f.store.colors = f.colors;
  f.store.filled = -1;
  for (plot_axis* a : {&f.x, &f.y}) {
    *a = plot_axis{};
    a->range = 10;
    a->scroll_forward = a->scroll_backward = 1;
  }
  f.pair = plot_axis_pair{};
  f.pair.x = &f.x;
  f.pair.y = &f.y;
  f.plot.pairs = &f.pair;
  f.plot.pair_count = 1;
  f.plot.plugs = nullptr;
  f.plot.node0 = plot_data_set_node{};
  f.plot.node0.capacity = kCapacity;
  f.plot.node0.store = &f.store;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_plot& f = fresh();
  KX_plot_parse_protocol(&f.plot, data, size);
  if (f.store.filled < -1 || f.store.filled > kCapacity) abort();
  if (f.store.write_index < 0 || f.store.write_index >= kCapacity) abort();
  // The same bytes once more onto what the first parse left.
  KX_plot_parse_protocol(&f.plot, data, size);
  if (f.store.filled < -1 || f.store.filled > kCapacity) abort();
  if (f.store.write_index < 0 || f.store.write_index >= kCapacity) abort();
  return 0;
}
