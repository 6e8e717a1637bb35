#include "display/model/display_watch.h"

const display_watch_service* KX_display_watch = nullptr;
