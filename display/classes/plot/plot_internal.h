// What the plot's files share beyond the class's interface.
#pragma once

#include <cstdint>

#include "display/classes/plot/plot_private.h"

// Releases an attached node, its style groups and its links list.
void KX_plot_release_node(plot_data_set_node* node);
// The number of handles in a links list, without its terminator.
int32_t KX_plot_links_length(const uint32_t* links);
