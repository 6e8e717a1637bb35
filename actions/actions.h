// The action routines: the public interface that ATN actions and the
// application call.
#pragma once

#include "actions/appearance.h"
#include "actions/core/collections.h"
#include "actions/core/own_steps.h"
#include "actions/channel_members.h"
#include "actions/crt_view.h"
#include "actions/cursor.h"
#include "actions/fields.h"
#include "actions/flash.h"
#include "actions/frame_placement.h"
#include "actions/geo.h"
#include "actions/instruments.h"
#include "actions/layers.h"
#include "actions/locator.h"
#include "actions/named_attrs.h"
#include "actions/plug_connection.h"
#include "actions/ppi.h"
#include "actions/primitives.h"
#include "actions/unimplemented.h"
#include "actions/window_system.h"
