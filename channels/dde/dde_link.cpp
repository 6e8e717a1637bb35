#include "channels/dde/dde_link.h"

void dcdde_setup_links(const char* channel_name) {}

void dcdde_member_modified(const char* channel_name, const void* address, int32_t count,
                           int32_t type) {}

int32_t dcdde_request_member(const char* channel_name, const char* frame_name,
                             const char* object_name, const char* member_name, int32_t index,
                             int32_t count, int32_t type, void* destination, int32_t size) {
  return 0;
}
