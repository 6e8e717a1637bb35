// The MPEG-1 player service: the "VIDEO" row's entry and the glue that opens,
// steps, loops and halts the process's movies. Movies live in tables of 15
// rows shared by every handle; a movie, once opened, stays decodable for the
// rest of the process, and a second handle on the same file name shares it.
#pragma once

#include <cstdint>

#include "plugins/mpgplayer/mpeg_stream.h"
#include "support/mosk/player_service.h"

constexpr int kMpegMovieRows = 15;

// The private state an open handle keeps in its first word.
struct MpegMovieState {
  float rect[4];  // x, y, width, height from move; nothing reads them
  int32_t playing;
  int32_t volume;
  char** names;
  MpegStream** streams;
  MpegDisplay* displays;
  int32_t count;  // the movie count as this state knows it
  int32_t movie;  // row of the handle's movie; -1 when it has none
};

// The tables of the newest set-up (null after terminate) and the count of
// rows handed out in the process, never lowered.
extern char** mpeg_movie_names;
extern MpegStream** mpeg_movie_streams;
extern MpegDisplay* mpeg_movie_displays;
extern int mpeg_movie_count;

// Entry of the registry row ".mpg" "MPEG-1 Player"; both arguments are
// ignored. Null only when memory for the tables cannot be had.
Video_Player* MVP_init(win_window* window, sound_holder* holder);

// Forgets every movie and table of the process, as a new process starts;
// for tests, which need rows of their own.
void mpeg_player_forget_movies();

// ---- Glue between the slots and the decoder.
void mpeg_open(MpegMovieState* state, int index);
void mpeg_step(MpegMovieState* state, int index);
void mpeg_set_loop(MpegMovieState* state, int index, int value);
void mpeg_halt(MpegMovieState* state);
void mpeg_close(MpegMovieState* state, int index);
void mpeg_usage(const char* text);
