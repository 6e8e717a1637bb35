// libFuzzer target: any bytes as a shared segment's image (what a crashed or
// foreign process may leave in one), through the catalogue and the
// allocator: lookups, channels taking and giving back entries, blocks
// allocated, written to their full size and freed. Nothing may reach
// outside the image.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/shm_catalogue.h"
#include "support/sim_util/shmem.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

namespace {

constexpr size_t max_image = 1 << 16;

void use_channel(Comm_Chan& channel) {
  if (!channel.live) return;
  // The whole block as the catalogue promised it.
  memset(channel.live, 0x5a, channel.storage_capacity + 8u);
  memset(channel.current, 0xa5, channel.storage_capacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    msg_error_hook = fuzz_print;
    comm_set_error_output(0, nullptr);
    return true;
  }();
  (void)ready;
  if (size < 32 || size > max_image) return 0;
  // Exactly the image's bytes, so any access past them is caught.
  auto* image = static_cast<uint8_t*>(malloc(size));
  memcpy(image, data, size);
  // The last bytes steer the operations; they are part of the image too.
  const uint8_t steer = data[size - 1];
  const uint16_t length = static_cast<uint16_t>(data[size - 2] | (data[size - 3] << 8));
  if (shmem_obj* segment = shmem_open_image(image, static_cast<uint32_t>(size), SHM_CAT_HEADER_SIZE, 0)) {
    shmem_set_current(segment);
    shmem_check(segment);
    shm_catalogue_check(segment);
    uint32_t array = 0;
    memcpy(&array, image + SHM_CAT_ARRAY, 4);
    if (array == 0) shm_catalogue_create(segment);
    chan_storage handle{segment, 0};
    chan_name_to_cat(&handle, "SPEED", "");
    chan_name_to_addr(&handle, "SPEED", "F.I", 0);

    // Made once: a channel record is heavy and only its storage matters here.
    static Comm_Chan channels[3];
    const char* names[3] = {"SPEED", "SPEED", "ALTITUDE"};
    for (int i = 0; i < 3; ++i) {
      channels[i].name = names[i];
      channels[i].type = CHAN_FAST;
      channels[i].live = nullptr;
      channels[i].current = nullptr;
      channels[i].storage_capacity = 0;
      channels[i].scope = (steer & (1 << i)) ? CHAN_LOCAL : CHAN_SESSION;
      channels[i].local_name = (steer & 8) ? "F.I" : "";
      channels[i].block_length = static_cast<uint16_t>(i == 2 ? length % 4096 : length % 512);
      if (chan_buf_alloc(&channels[i], segment)) use_channel(channels[i]);
    }
    void* blocks[4] = {};
    for (int i = 0; i < 4; ++i) {
      const size_t n = (static_cast<size_t>(length) >> (i * 2)) % 2048;
      blocks[i] = shmem_malloc(n);
      if (blocks[i]) memset(blocks[i], 0x77, shmem_block_capacity(segment, blocks[i]));
    }
    if (blocks[1]) {
      if (void* moved = shmem_realloc(blocks[1], (steer & 0x30) * 8u)) blocks[1] = moved;
    }
    for (int i : {2, 0, 3, 1}) shmem_free(blocks[i]);
    for (int i : {1, 0, 2}) {
      Comm_Chan& channel = channels[(i + steer) % 3];
      if (channel.live) chan_buf_free(&channel);
    }
    shmem_check(segment);
    shmem_close_image(segment);
  }
  free(image);
  return 0;
}
