// panel_avi [panel option...] FILM.avi: the instrument panel with one frame
// more, "FILM", whose Video object plays FILM.avi through the action
// routines, the program's own plug-in table (the AVI player) and the video
// controller thread, as a generated panel with a Video object plays one. The
// panel has no Video object of its own, so the start and memory of a panel
// that plays a film are measured on this program (bench/ratios.py).
//
// The panel starts inside this process as panel_bench starts it (SDL's
// offscreen driver, without the message loop); the film's frame is loaded
// over frame MAIN once MAIN has drawn, and the film started. The panel
// paints the frames the controller hands over (no window of the player's
// own); "FILM SHOWN" goes to stderr once it has painted the first, and the
// program iterates 60 times a second until SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "actions/media.h"
#include "app/frame_main.h"
#include "app/panel_in_process.h"
#include "display/classes/media.h"
#include "display/classes/media_private.h"
#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/media/media_records.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"

namespace {

struct film_block {
  frame_instance frame;
  static_gnode statics[1];
  Plug_Entry plugs[1];
  media_object film;
};

frame_template film_template;
frame_desc film_frame;
media_desc film_video;

frame_instance* film_create(frame_instance* block, int32_t kind, int32_t instance) {
  auto* b = reinterpret_cast<film_block*>(block ? block : KX_alloc_frame_instance(&film_template));
  KX_frame_create(&b->frame, &film_frame, instance, kind, 1, b->plugs, b->statics);
  KX_video_create(&b->film, &film_video);
  KX_end_object_gnode();
  KX_end_object_gnode();
  return &b->frame;
}

// The film's frame spans the CRT in units of 0..1000; the picture lies in
// its lower left, over the panel.
void describe_film_frame() {
  film_template.name = "FILM";
  film_template.instance_size = sizeof(film_block);
  film_template.constructor = film_create;
  film_frame.head.name = "FILM";
  film_frame.head.receive_period = 1;
  film_frame.head.box[1] = film_frame.head.box[3] = 1000;
  film_frame.window[1] = film_frame.window[3] = 1000;
  film_frame.fit = 1;
  film_frame.tmpl = &film_template;
  film_video.head.name = "film";
  film_video.head.box[0] = film_video.x1 = 40;
  film_video.head.box[1] = film_video.x2 = 290;
  film_video.head.box[2] = film_video.y1 = 40;
  film_video.head.box[3] = film_video.y2 = 240;
  film_video.own_window = 0;
  film_video.info = 1;
  film_video.volume = 100;
}

bool film_painted(const media_object& film) {
  std::lock_guard<std::mutex> hold(video_records_lock());
  return film.video && film.video->painted_serial > 0;
}

volatile sig_atomic_t stop_requested = 0;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: panel_avi [panel option...] FILM.avi\n");
    return 2;
  }
  const char* film_path = argv[argc - 1];
  argv[argc - 1] = nullptr;
  struct sigaction on_term {};
  on_term.sa_handler = [](int) { stop_requested = 1; };
  sigaction(SIGTERM, &on_term, nullptr);
  sigaction(SIGINT, &on_term, nullptr);

  if (!panel_in_process::start(argc - 1, argv)) {
    std::fprintf(stderr, "panel_avi: no window system\n");
    return 1;
  }
  describe_film_frame();
  static frame_template* const templates[] = {&frame_MAIN_template, &film_template, nullptr};
  KX_register_frame_templates(templates);
  KX_get_frame_on_crt(KX_root_crt, "", "FILM", 0, FOREGROUND_FRAME);
  auto* loaded = reinterpret_cast<film_block*>(static_cast<frame_instance*>(KX_find_in_table(&KX_root_crt->names, "FILM")));
  if (!loaded) {
    std::fprintf(stderr, "panel_avi: the film's frame did not load\n");
    return 1;
  }
  Video_File("FILM", "film", film_path);
  Video_START("FILM", "film", 0, 1);

  bool shown = false;
  while (!stop_requested) {
    panel_in_process::step(16);
    win_msg m;
    while (win_peek_message(&m)) win_dispatch_message(&m);
    if (!shown && film_painted(loaded->film)) {
      shown = true;
      std::fprintf(stderr, "FILM SHOWN\n");
      std::fflush(stderr);
    }
    usleep(16 * 1000);
  }
  Video_STOP("FILM", "film", 1);
  // The controller thread and the panel end with the process.
  std::fflush(nullptr);
  _exit(0);
}
