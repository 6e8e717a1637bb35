#include "display/test_support/display_links_test_support.h"

#include "display/classes/display_links.h"

namespace {

// Before the first test, as the program's start-up does before anything.
[[maybe_unused]] const bool installed = (display_links_install(), true);

}  // namespace
