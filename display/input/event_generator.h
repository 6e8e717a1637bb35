// What the display model uses of the event generator.
#pragma once

#include "kernel/events/events.h"
