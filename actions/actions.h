// The action routines: the public interface that ATN actions and the
// application call.
#pragma once

#include "actions/core/collections.h"
#include "actions/core/own_steps.h"
#include "actions/crt_view.h"
#include "actions/frame_placement.h"
#include "actions/named_attrs.h"
