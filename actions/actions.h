// The action routines: the public interface that ATN actions and the
// application call.
#pragma once

#include "actions/core/collections.h"
#include "actions/core/own_steps.h"
#include "actions/layers.h"
#include "actions/named_attrs.h"
#include "actions/window_system.h"
