/*
 * Defines one service pointer per service record, each starting null; a subsystem installs its
 * record by pointing the matching pointer at it, and callers test that pointer before using any
 * slot.
 */
#include "kernel/main/kernel_services.h"

const kx_app_service* kx_app = nullptr;
const kx_graphics_service* kx_graphics = nullptr;
const kx_multi_buffer_service* kx_multi_buffer = nullptr;
const kx_window_glue_service* kx_window_glue = nullptr;
const kx_gil_service* kx_gil = nullptr;
const kx_display_service* kx_display = nullptr;
const kx_device_objects_service* kx_device_objects = nullptr;
const kx_gdi_objects_service* kx_gdi_objects = nullptr;
const kx_channels_service* kx_channels = nullptr;
const kx_comm_service* kx_comm = nullptr;
const kx_dde_service* kx_dde = nullptr;
const kx_events_service* kx_events = nullptr;
const kx_media_service* kx_media = nullptr;
