/*
 * Defines the single kx_links object, zero-initialised by its empty braces.
 */
#include "kernel/main/kernel_links.h"

kx_kernel_links kx_links = {};
