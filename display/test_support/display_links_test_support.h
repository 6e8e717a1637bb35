// For tests: a test that watches or changes a slot of the display's links
// (display/start/display_links.cpp) works on a copy.
#pragma once

#include "display/model/display_hooks.h"
#include "display/plugs/system_plugs.h"

namespace display_test {

// A copy of the service's installed record, in place of it while the
// object lives; the test changes the copy's slots. The installed record
// comes back when the object goes.
template <class Service>
class swapped_service {
 public:
  explicit swapped_service(const Service*& pointer)
      : pointer_(pointer), saved_(pointer), record(pointer ? *pointer : Service{}) {
    pointer_ = &record;
  }
  ~swapped_service() { pointer_ = saved_; }
  swapped_service(const swapped_service&) = delete;
  swapped_service& operator=(const swapped_service&) = delete;

 private:
  const Service*& pointer_;
  const Service* saved_;

 public:
  Service record;
};

struct swapped_display_hooks : swapped_service<kx_display_hooks_service> {
  swapped_display_hooks() : swapped_service(kx_display_hooks) {}
};
struct swapped_plug_links : swapped_service<kx_plug_links_service> {
  swapped_plug_links() : swapped_service(kx_plug_links) {}
};

}  // namespace display_test
