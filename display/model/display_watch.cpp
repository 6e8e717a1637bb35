/*
 * Holds the watch record; while null, every watch step is skipped.
 */
#include "display/model/display_watch.h"

const kx_display_watch_service* kx_display_watch = nullptr;
