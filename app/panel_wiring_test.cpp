// The panel's wiring as the started program has it: every service the
// layers below call up through is installed, with every slot filled.
#include <gtest/gtest.h>

#include <span>

#include "app/panel_in_process.h"
#include "app/panel_services.h"

namespace {

TEST(PanelWiring, AfterStartUpEveryServiceHasEverySlotFilled) {
  if (!panel_in_process::start_once()) GTEST_SKIP() << "no window system";
  for (const kx_service_entry& service : std::span(panel_services, panel_service_count)) {
    const void* record = service.record();
    if (!record) {
      ADD_FAILURE() << service.name << " is not installed";
      continue;
    }
    const long empty = KX_service_empty_slot(record, service.bytes);
    EXPECT_EQ(empty, -1) << service.name << ": slot " << empty << " of " << service.bytes / sizeof(void*)
                         << " (counted from 0 as declared) is empty";
  }
  for (const kx_service_entry& service : std::span(panel_absent_services, panel_absent_service_count))
    EXPECT_EQ(service.record(), nullptr) << service.name << " has no provider in the panel";
}

}  // namespace
