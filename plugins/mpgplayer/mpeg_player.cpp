// The MPEG-1 player service: one shown frame per play or update call, each
// handed over as a bitmap in the movie's ring of five. The player decodes in
// its caller's thread and plays no sound.
#include "plugins/mpgplayer/mpeg_player.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/os.h"
#include "plugins/player_common/player_common.h"
#include "plugins/mpgplayer/mpeg_output.h"

char** mpeg_movie_names = nullptr;
MpegStream** mpeg_movie_streams = nullptr;
MpegDisplay* mpeg_movie_displays = nullptr;
int mpeg_movie_count = 0;

namespace {

char kUnusedName[] = "stdin";  // the name of a row not handed out

// Movies outlive the tables that were current when they were opened (a new
// set-up makes new tables, terminate frees them), so the process keeps every
// table set and every movie here, where they stay reachable to its end.
struct table_set {
  char** names;
  MpegStream** streams;
  MpegDisplay* displays;
};
struct movie_owner {
  table_set* sets = nullptr;
  int set_count = 0;
  // Rows are handed out once in the process, whichever tables were current.
  char* names[kMpegMovieRows] = {};
  MpegStream* streams[kMpegMovieRows] = {};
} owner;

bool keep_set(const table_set& t) {
  auto* grown = static_cast<table_set*>(realloc(owner.sets, sizeof(table_set) * (owner.set_count + 1)));
  if (!grown) return false;
  owner.sets = grown;
  owner.sets[owner.set_count++] = t;
  return true;
}

void MVP_setup_hook() {}

MpegMovieState* state_of(Video_Player* handle) {
  return handle ? static_cast<MpegMovieState*>(handle->player_state) : nullptr;
}

int32_t MVP_destroy(Video_Player* handle) {
  if (!handle) return 1;
  MpegMovieState* state = state_of(handle);
  if (!state) return 0;
  mpeg_close(state, state->movie);
  free(state);
  handle->player_state = nullptr;
  return 0;
}

const char* MVP_error_text(int32_t) { return "Half cook  implemanted on all platforms "; }

int32_t MVP_get_info(Video_Player*, int32_t*, int32_t) { return 0; }

int32_t MVP_open(Video_Player* handle, win_window*, const char* file_name, float, float, float, float, int32_t,
                 int32_t) {
  if (!handle || handle->player_state) return 0;
  auto* state = static_cast<MpegMovieState*>(calloc(1, sizeof(MpegMovieState)));
  if (!state) return 0;
  handle->player_state = state;
  state->names = mpeg_movie_names;
  state->streams = mpeg_movie_streams;
  state->displays = mpeg_movie_displays;
  state->count = mpeg_movie_count;
  // Until a row is found the handle plays nothing: no name, the name of an
  // unused row, a sixteenth distinct file, or tables already terminated.
  state->movie = -1;
  if (!file_name || !state->names || !state->streams || !state->displays) return 0;
  if (strcmp(file_name, kUnusedName) == 0) return 0;
  for (int r = 0; r < kMpegMovieRows; r++) {
    if (state->names[r] != kUnusedName && strcmp(state->names[r], file_name) == 0) {
      state->movie = r;
      mpeg_set_loop(state, r, 1);
      return 0;
    }
  }
  if (state->count >= kMpegMovieRows || mpeg_movie_count >= kMpegMovieRows) return 0;
  const int r = mpeg_movie_count;
  char* name = strdup(file_name);
  if (!name) return 0;
  state->names[r] = name;
  owner.names[r] = name;
  MpegDisplay& d = state->displays[r];
  d.depth = 24;
  d.size_w = d.size_h = 150;
  MpegStream* s = NewMpegStream(80000);
  if (s) {
    s->ppm_width = s->ppm_height = s->ppm_interval = -1;
    // A pipe or a device named as a movie would block or never end.
    const char* why = nullptr;
    const int fd = os_open_regular_file(name, 0, false, &why);
    s->file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !s->file) close(fd);
    s->seek_offset = 0;
    s->file_name = name;
    s->output_type = d.output_type;
    s->depth = d.depth;
    if (!s->file) {
      // Opened nowhere: the glue treats it as a file that is not a movie.
      FreeMpegStream(s, &d);
      s = nullptr;
    }
  }
  state->streams[r] = s;
  state->movie = r;
  state->count = r + 1;
  mpeg_movie_count = r + 1;
  mpeg_open(state, r);
  owner.streams[r] = state->streams[r];  // null when it held no movie
  return 0;
}

int32_t MVP_move(Video_Player* handle, float x, float y, float width, float height) {
  MpegMovieState* state = state_of(handle);
  if (!state) return 0;
  state->rect[0] = x, state->rect[1] = y, state->rect[2] = width, state->rect[3] = height;
  return 0;
}

int32_t MVP_set_loop(Video_Player* handle, int32_t flag) {
  if (MpegMovieState* state = state_of(handle)) mpeg_set_loop(state, state->movie, flag);
  return 0;
}

int32_t MVP_play(Video_Player* handle) {
  MpegMovieState* state = state_of(handle);
  if (!state) return 0;
  state->playing = 1;
  mpeg_step(state, state->movie);
  return 0;
}

int32_t MVP_is_playing(Video_Player* handle, int32_t* playing) {
  if (!playing) return 0;
  *playing = 0;
  if (MpegMovieState* state = state_of(handle)) *playing = state->playing;
  return 0;
}

int32_t MVP_terminate(sound_holder*) {
  if (!mpeg_movie_names && !mpeg_movie_streams && !mpeg_movie_displays) return 0;
  // The frames still in the rings go with their tables; streams, names and
  // files stay with the process.
  if (mpeg_movie_displays) {
    for (int r = 0; r < kMpegMovieRows; r++) {
      for (auto*& dib : mpeg_movie_displays[r].frame_ring) {
        free(dib);
        dib = nullptr;
      }
    }
  }
  for (int i = 0; i < owner.set_count; i++) {
    if (owner.sets[i].names == mpeg_movie_names) {
      owner.sets[i] = owner.sets[--owner.set_count];
      break;
    }
  }
  free(mpeg_movie_names);
  free(mpeg_movie_streams);
  free(mpeg_movie_displays);
  mpeg_movie_names = nullptr;
  mpeg_movie_streams = nullptr;
  mpeg_movie_displays = nullptr;
  return 0;
}

int32_t MVP_set_balance(Video_Player*, int32_t) { return 0; }
int32_t MVP_seek(Video_Player*, int32_t, int32_t) { return 0; }

int32_t MVP_set_volume(Video_Player* handle, int32_t volume) {
  if (MpegMovieState* state = state_of(handle)) state->volume = volume;
  return 0;
}

int32_t MVP_update(Video_Player* handle, int32_t) {
  if (MpegMovieState* state = state_of(handle)) mpeg_step(state, state->movie);
  return 0;
}

int32_t MVP_stop(Video_Player* handle) {
  MpegMovieState* state = state_of(handle);
  if (!state) return 0;
  state->playing = 0;
  mpeg_set_loop(state, state->movie, 0);
  mpeg_halt(state);
  return 0;
}

int32_t MVP_noop() { return 0; }

int32_t MVP_latest_frame(Video_Player* handle, void** frame) {
  MpegMovieState* state = state_of(handle);
  if (!state || !frame || state->movie < 0 || state->movie >= kMpegMovieRows || !state->displays) return 0;
  const MpegDisplay& d = state->displays[state->movie];
  if (d.frame_ready) *frame = d.frame_ring[d.ring_index];
  return 0;
}

// The set-up each entry call runs: new tables, the colour map's ranges, the
// decoding tables and the full-colour output.
bool setup() {
  table_set t{};
  t.names = static_cast<char**>(calloc(kMpegMovieRows, sizeof(char*)));
  t.streams = static_cast<MpegStream**>(calloc(kMpegMovieRows, sizeof(MpegStream*)));
  t.displays = static_cast<MpegDisplay*>(calloc(kMpegMovieRows, sizeof(MpegDisplay)));
  if (!t.names || !t.streams || !t.displays || !keep_set(t)) {
    free(t.names);
    free(t.streams);
    free(t.displays);
    return false;
  }
  mpeg_movie_names = t.names;
  mpeg_movie_streams = t.streams;
  mpeg_movie_displays = t.displays;
  MVP_setup_hook();
  for (int r = 0; r < kMpegMovieRows; r++) {
    t.names[r] = kUnusedName;
    t.displays[r].pos_x = 200;
    t.displays[r].pos_y = 300;
    t.displays[r].depth = 24;
    t.displays[r].output_type = 7;
  }
  lum_range = 8;
  cr_range = 4;
  cb_range = 4;
  no_display = 0;
  AllocColourLevels();
  InitDecodeTables();
  SetUpFullColourDisplay("test", &t.displays[0]);
  InitColorDither(t.displays[0].depth >= 24 ? 1 : 0);
  InitCropTable();
  return true;
}

}  // namespace

void mpeg_player_forget_movies() {
  for (int r = 0; r < kMpegMovieRows; r++) {
    if (MpegStream* s = owner.streams[r]) {
      if (s->file) fclose(s->file);
      FreeMpegStream(s, nullptr);
    }
    free(owner.names[r]);
    owner.streams[r] = nullptr;
    owner.names[r] = nullptr;
  }
  for (int i = 0; i < owner.set_count; i++) {
    for (int r = 0; r < kMpegMovieRows; r++) {
      for (uint8_t* dib : owner.sets[i].displays[r].frame_ring) free(dib);
    }
    free(owner.sets[i].names);
    free(owner.sets[i].streams);
    free(owner.sets[i].displays);
  }
  free(owner.sets);
  owner.sets = nullptr;
  owner.set_count = 0;
  mpeg_movie_names = nullptr;
  mpeg_movie_streams = nullptr;
  mpeg_movie_displays = nullptr;
  mpeg_movie_count = 0;
  // A stop leaves the frame range closed for the whole process.
  frame_range_on = 0;
  first_shown_frame = -1;
  last_shown_frame = -1;
}

Video_Player* MVP_init(win_window*, sound_holder*) {
  static const Video_Player slots{.player_state = nullptr,
                                  .destroy = MVP_destroy,
                                  .error_text = MVP_error_text,
                                  .get_info = MVP_get_info,
                                  .open = MVP_open,
                                  .move = MVP_move,
                                  .set_loop = MVP_set_loop,
                                  .play = MVP_play,
                                  .is_playing = MVP_is_playing,
                                  .terminate = MVP_terminate,
                                  .set_balance = MVP_set_balance,
                                  .seek = MVP_seek,
                                  .set_volume = MVP_set_volume,
                                  .update = MVP_update,
                                  .stop = MVP_stop,
                                  .spare = MVP_noop,
                                  .latest_frame = MVP_latest_frame};
  Video_Player* table = player_table_new(slots);
  if (table && !setup()) {
    free(table);
    return nullptr;
  }
  return table;
}
