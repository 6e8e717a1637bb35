// The DDE link of channels. DDE is started only with the option dde; while it
// is not started every entry point does nothing.
#pragma once

#include <cstdint>

// Creates the client links configured for a process-wide channel.
void dcdde_setup_links(const char* channel_name);
// A range of a channel's data changed: count elements of the type at address.
void dcdde_member_modified(const char* channel_name, const void* address, int32_t count,
                           int32_t type);
// Values fetched through a REQUEST link into destination: their number, 0
// when there is no such link or the transaction fails.
int32_t dcdde_request_member(const char* channel_name, const char* frame_name,
                             const char* object_name, const char* member_name, int32_t index,
                             int32_t count, int32_t type, void* destination, int32_t size);
