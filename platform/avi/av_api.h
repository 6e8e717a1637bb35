// The FFmpeg entry points the AVI layer calls, taken from FFmpeg's
// libraries when the first AVI file is opened rather than at start: a panel
// that plays no AVI never maps the codec libraries.
//
// Only platform/avi includes this header, instead of FFmpeg's own: it makes
// each call below go through the table. An entry point missing from the
// table fails to link, since the program links no FFmpeg library.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#define AVL_ENTRY_POINTS(X) \
  X(av_channel_layout_default) \
  X(av_find_input_format) \
  X(av_frame_alloc) \
  X(av_frame_free) \
  X(av_frame_move_ref) \
  X(av_frame_unref) \
  X(av_free) \
  X(av_freep) \
  X(av_index_search_timestamp) \
  X(av_log_set_level) \
  X(av_malloc) \
  X(av_packet_alloc) \
  X(av_packet_free) \
  X(av_packet_unref) \
  X(av_read_frame) \
  X(av_rescale_q) \
  X(av_rescale_q_rnd) \
  X(av_seek_frame) \
  X(avcodec_alloc_context3) \
  X(avcodec_find_decoder) \
  X(avcodec_flush_buffers) \
  X(avcodec_free_context) \
  X(avcodec_open2) \
  X(avcodec_parameters_to_context) \
  X(avcodec_receive_frame) \
  X(avcodec_send_packet) \
  X(avformat_alloc_context) \
  X(avformat_close_input) \
  X(avformat_index_get_entry) \
  X(avformat_open_input) \
  X(avio_alloc_context) \
  X(avio_context_free) \
  X(swr_alloc_set_opts2) \
  X(swr_convert) \
  X(swr_free) \
  X(swr_init) \
  X(sws_freeContext) \
  X(sws_getCachedContext) \
  X(sws_scale)

struct avl_entry_points {
#define AVL_SLOT(name) decltype(&::name) name;
  AVL_ENTRY_POINTS(AVL_SLOT)
#undef AVL_SLOT
};

extern avl_entry_points avl_av;

// Loads FFmpeg's libraries and fills avl_av, once; false (with the reason
// in avl_library_error) when one cannot be loaded or lacks an entry point.
// The entry points must not be called before it has answered true.
bool avl_load_library();
const char* avl_library_error();

#ifndef AVL_NO_REDIRECT
#define av_channel_layout_default avl_av.av_channel_layout_default
#define av_find_input_format avl_av.av_find_input_format
#define av_frame_alloc avl_av.av_frame_alloc
#define av_frame_free avl_av.av_frame_free
#define av_frame_move_ref avl_av.av_frame_move_ref
#define av_frame_unref avl_av.av_frame_unref
#define av_free avl_av.av_free
#define av_freep avl_av.av_freep
#define av_index_search_timestamp avl_av.av_index_search_timestamp
#define av_log_set_level avl_av.av_log_set_level
#define av_malloc avl_av.av_malloc
#define av_packet_alloc avl_av.av_packet_alloc
#define av_packet_free avl_av.av_packet_free
#define av_packet_unref avl_av.av_packet_unref
#define av_read_frame avl_av.av_read_frame
#define av_rescale_q avl_av.av_rescale_q
#define av_rescale_q_rnd avl_av.av_rescale_q_rnd
#define av_seek_frame avl_av.av_seek_frame
#define avcodec_alloc_context3 avl_av.avcodec_alloc_context3
#define avcodec_find_decoder avl_av.avcodec_find_decoder
#define avcodec_flush_buffers avl_av.avcodec_flush_buffers
#define avcodec_free_context avl_av.avcodec_free_context
#define avcodec_open2 avl_av.avcodec_open2
#define avcodec_parameters_to_context avl_av.avcodec_parameters_to_context
#define avcodec_receive_frame avl_av.avcodec_receive_frame
#define avcodec_send_packet avl_av.avcodec_send_packet
#define avformat_alloc_context avl_av.avformat_alloc_context
#define avformat_close_input avl_av.avformat_close_input
#define avformat_index_get_entry avl_av.avformat_index_get_entry
#define avformat_open_input avl_av.avformat_open_input
#define avio_alloc_context avl_av.avio_alloc_context
#define avio_context_free avl_av.avio_context_free
#define swr_alloc_set_opts2 avl_av.swr_alloc_set_opts2
#define swr_convert avl_av.swr_convert
#define swr_free avl_av.swr_free
#define swr_init avl_av.swr_init
#define sws_freeContext avl_av.sws_freeContext
#define sws_getCachedContext avl_av.sws_getCachedContext
#define sws_scale avl_av.sws_scale
#endif
