// The DDE link of channels: with the option dde the process serves its
// channels' members to other local programs under its own name, and links
// members of its channels to items of theirs as "KIVO.INI" in the data
// directory says. DDE is started only with the option; while it is not,
// every entry point does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

struct dde_conv;

// Member access the link needs from the channel routines, installed by the
// layer that has them; the link refuses every member while it is missing.
// frame and object name the frame object of a frame's channel (null or
// empty for a process-wide one).
struct kx_dde_members_service {
  // count elements of the member's own type from index on into buffer
  // (size bytes): the number copied.
  int32_t (*read)(const char* channel, const char* frame, const char* object, const char* member, int32_t index,
                  int32_t count, int32_t type, void* buffer, int32_t size);
  // count values of the type into the member from index on, a complete
  // write: the number written.
  int32_t (*write)(const char* channel, const char* frame, const char* object, const char* member, int32_t index,
                   int32_t count, int32_t type, const void* values);
  // The element's address in the channel's data, or null.
  void* (*address)(const char* channel, const char* frame, const char* object, const char* member, int32_t index);
};
extern const kx_dde_members_service* kx_dde_members;

// Starts the exchange; setting is the graphics setting the option passes,
// unused. false with "DDE Init failed, code=%x" on the error hook.
int dcdde_initialize(int setting);
// Registers the process name as service; "Register service name failed.\n"
// on the error hook when it cannot be.
void dcdde_register_service(const char* name);
// Creates the client links configured for a process-wide channel.
void dcdde_setup_links(const char* channel_name);
// A range of a channel's data changed: count elements of the type at address.
void dcdde_member_modified(const char* channel_name, const void* address, int32_t count, int32_t type);
// Values fetched through a REQUEST link into destination (at most count and
// at most size elements of the type, as the channel read routines count
// their buffer): their number, 0 when there is no such link or the
// transaction fails.
int32_t dcdde_request_member(const char* channel_name, const char* frame_name, const char* object_name,
                             const char* member_name, int32_t index, int32_t count, int32_t type, void* destination,
                             int32_t size);
// Sends every advise loop whose member changed since it was last sent; once
// an iteration, in the output step.
void dcdde_post_advise();
// Answers what other programs asked; every pass.
void dcdde_serve();
// A conversation with another program's service on a topic, or null.
dde_conv* dcdde_connect(const char* topic, const char* service);
// At exit: every link, topic and advise loop freed; false while DDE is off.
int dcdde_free_links();
// At exit: the links freed and the service closed, so that its socket file
// does not outlive the run; a second call does nothing.
void dcdde_uninitialize();
// Tests only: the advise loops other programs hold on this service.
size_t dcdde_advise_count_for_tests();
// Tests only: every link freed and the exchange stopped, so that the next
// initialisation starts afresh.
void dcdde_reset_for_tests();
