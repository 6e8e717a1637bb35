#include "app/app_install.h"

#include <cstdint>

#include "app/generated_app.h"
#include "kernel/main/kernel_services.h"
#include "platform/avi/avi_file.h"
#include "plugins/mpgplayer/mpeg_player.h"

namespace {

constexpr kx_app_service app_service = {
    .KX_init_mosk = KX_init_mosk,
    .KX_get_proto_description = KX_get_proto_description,
    .KX_register_atn_units = KX_register_atn_units,
    .KX_init_color_table = KX_init_color_table,
};

// The most pixels a picture of a film may have in this panel, for the AVI
// and the MPEG-1 player alike: a film names its picture size in its header,
// and a file of a few bytes naming a huge one would otherwise have the
// decoder make pictures of hundreds of megabytes.
constexpr int64_t kPanelFilmPixels = int64_t{1920} * 1080;

}  // namespace

void app_install() {
  kx_app = &app_service;
  mpeg_set_max_picture_pixels(kPanelFilmPixels);
  avi_set_max_decoded_pixels(kPanelFilmPixels);
}
