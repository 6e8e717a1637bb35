#include "app/app_install.h"

#include "app/generated_app.h"
#include "kernel/main/kernel_services.h"

namespace {

constexpr kx_app_service app_service = {
    .KX_init_mosk = KX_init_mosk,
    .KX_get_proto_description = KX_get_proto_description,
    .KX_register_atn_units = KX_register_atn_units,
    .KX_init_color_table = KX_init_color_table,
};

}  // namespace

void app_install() { kx_app = &app_service; }
