// Events that threads of the process find by name: one thread signals that
// something is ready, another waits for it. An event lives while a handle to
// it is open; making one with a name already in use opens that one.
#pragma once

#include <cstdint>

struct os_event;

// Makes the event of that name, or opens it when it exists (its reset kind
// and state are then kept). A null or empty name makes an event no one else
// finds. An automatic-reset event lets one wait through per signal; a manual
// one stays signalled until reset.
os_event* os_event_create(const char* name, bool manual_reset, bool initially_signalled);
void os_event_set(os_event* event);
void os_event_reset(os_event* event);
// True when the event was (or became) signalled within timeout_ms
// milliseconds; an automatic-reset event is then reset.
bool os_event_wait(os_event* event, uint32_t timeout_ms);
// Gives the handle back; the last one forgets the event and its name.
void os_event_close(os_event* event);
