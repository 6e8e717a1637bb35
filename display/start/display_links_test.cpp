#include <gtest/gtest.h>

#include "display/model/display_hooks.h"
#include "display/model/tree_links.h"
#include "display/plugs/system_plugs.h"
#include "display/update/update_links.h"
#include "kernel/main/services.h"

namespace {

// A slot left out of a record would be called as null the first time its
// folder needs what lies above.
TEST(DisplayLinks, EverySlotIsFilledFromTheStart) {
  EXPECT_TRUE(KX_service_complete(kx_display_hooks));
  EXPECT_TRUE(KX_service_complete(kx_plug_links));
  EXPECT_TRUE(KX_service_complete(kx_tree_links));
  EXPECT_TRUE(KX_service_complete(kx_update_links));
  EXPECT_TRUE(KX_service_complete(kx_frame_load_links));
}

}  // namespace
