/*
 * Storage for the update cycle's clock, counter and cleared layers.
 */
#include "display/update/update_state.h"

time_val KX_iteration_time = {0, 0};
int32_t KX_iteration_counter = 0;
uint32_t KX_cleared_layers = 0;
