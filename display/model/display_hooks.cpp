/*
 * Holds the hooks record; while null, the core skips those modules.
 */
#include "display/model/display_hooks.h"

const kx_display_hooks_service* kx_display_hooks = nullptr;
