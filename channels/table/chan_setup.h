// Registration of runtime channels with the communication library. Until
// communications are built in, channels have no communication handle and
// these answer as they do while communications are not initialised.
#pragma once

struct Chan_Record;
struct gnode;

// Completes a registration: returns the handle (null when refused).
void* KX_complete_chan_registration(Chan_Record* channel, void* handle, int already_registered);
// Registers a new LOCAL copy of a registered channel under its frame.
void KX_register_local_copy(Chan_Record* copy, gnode* frame);
