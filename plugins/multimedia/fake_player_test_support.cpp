/*
 * A scriptable fake of the multimedia plug-in interface, used by the controller tests. Its audio
 * and video player tables log each call as text into one shared list, under one mutex, and return
 * the result scripted for that call's name, or 0 when none is scripted. An opened handle owns a
 * fake_state holding its file and a ring of five video frames, and destroy frees that state.
 * fake_rows register both entries with the mosk registry under the .fak and .fau extensions, and
 * fake_registry_begin reloads the registry from such rows. Tests read or clear the log and edit
 * the script through fake_player(), and fake_players_reset clears everything.
 */
#include "plugins/multimedia/fake_player_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/gdi/gdi.h"

namespace {

// The lock guards calls, script and frames_given.
std::mutex lock;
std::vector<std::string> calls;
fake_player_script script;
// The frame count is shared by all handles, so successive frames get distinct colours until it
// wraps. Only a reset zeroes it.
int frames_given = 0;

// One opened handle: its file and the frames it still owns (five, as a
// real player keeps them).
struct fake_state {
  std::string file;
  void* frames[5] = {};
  int next = 0;
};

// The logged text and the result key are separate, so "seek 150 1" is logged while the result is
// looked up under "seek".
int32_t note(const std::string& call, const char* name) {
  std::lock_guard<std::mutex> hold(lock);
  calls.push_back(call);
  auto it = script.results.find(name);
  return it == script.results.end() ? 0 : it->second;
}

// Both arguments are long to match %ld. For example, "seek %ld %ld" with 150 and 1 gives "seek 150
// 1". Formats with a single %ld ignore b.
std::string format(const char* f, long a, long b = 0) {
  char text[96];
  std::snprintf(text, sizeof text, f, a, b);
  return text;
}

template <typename P>
fake_state* state_of(P* p) {
  return static_cast<fake_state*>(p->player_state);
}

template <typename P>
int32_t destroy(P* p) {
  const int32_t r = note("destroy", "destroy");
  // A handle that was never opened has no state, so only the call is logged and the pointer is
  // cleared.
  if (fake_state* s = state_of(p)) {
    for (void* f : s->frames) free(f);
    delete s;
  }
  p->player_state = nullptr;
  return r;
}

// Only -2 and -3 have their own text. Every other code, such as the 3, 4, 8 and 9 the tests
// script, prints the generic line.
const char* error_text(int32_t code) {
  switch (code) {
    case -2:
      return "Value for volume is out of range\n";
    case -3:
      return "Value for balance is out of range\n";
    default:
      return "Fake error\n";
  }
}

template <typename P>
int32_t open_file(P* p, const char* name, const std::string& call) {
  const int32_t r = note(call, "open");
  // State is made only when open's result is 0, so a scripted open failure leaves player_state as
  // it was.
  if (r == 0) {
    auto* s = new fake_state;
    s->file = name ? name : "";
    p->player_state = s;
  }
  return r;
}

template <typename P>
int32_t set_loop(P*, int32_t on) {
  return note(format("set_loop %ld", on), "set_loop");
}
template <typename P>
int32_t play(P*) {
  return note("play", "play");
}
template <typename P>
int32_t is_playing(P*, int32_t* playing) {
  {
    // The flag is read in its own block because note takes the same non-recursive mutex, and
    // holding it across the note call would deadlock.
    std::lock_guard<std::mutex> hold(lock);
    *playing = script.playing;
  }
  return note("is_playing", "is_playing");
}
int32_t terminate(sound_holder*) { return note("terminate", "terminate"); }
template <typename P>
int32_t set_balance(P*, int32_t b) {
  return note(format("set_balance %ld", b), "set_balance");
}
template <typename P>
int32_t seek(P*, int32_t position, int32_t unit) {
  return note(format("seek %ld %ld", position, unit), "seek");
}
template <typename P>
int32_t set_volume(P*, int32_t v) {
  return note(format("set_volume %ld", v), "set_volume");
}
template <typename P>
int32_t stop(P*) {
  return note("stop", "stop");
}
int32_t spare() { return 0; }

template <typename P>
int32_t get_info(P*, int32_t* value, int32_t kind) {
  const int32_t r = note(format("get_info %ld", kind), "get_info");
  // The lock is taken only after note returns. A failed call or a kind outside 0..3 leaves *value
  // untouched.
  std::lock_guard<std::mutex> hold(lock);
  if (r == 0 && kind >= 0 && kind < 4) *value = script.info[kind];
  return r;
}

int32_t video_open(Video_Player* p, win_window*, const char* name, float x, float y, float w, float h, int32_t,
                   int32_t own) {
  char call[512];
  std::snprintf(call, sizeof call, "open %s %g %g %g %g own=%d", name ? name : "", x, y, w, h, own);
  return open_file(p, name, call);
}
int32_t move(Video_Player*, float x, float y, float w, float h) {
  char call[128];
  std::snprintf(call, sizeof call, "move %g %g %g %g", x, y, w, h);
  return note(call, "move");
}
int32_t update(Video_Player*, int32_t force) { return note(format("update %ld", force), "update"); }

void* make_frame(int width, int height, uint32_t colour) {
  // Each row's stride comes from the gdi helper for 24-bit pixels. The buffer is the header plus
  // stride times height, zeroed by calloc.
  const int stride = gdi_dib_stride(width, 24);
  const size_t size = sizeof(gdi_dib_header) + static_cast<size_t>(stride) * height;
  auto* dib = static_cast<uint8_t*>(calloc(1, size));
  gdi_dib_header h{};
  h.size = sizeof h;
  h.width = width;
  h.height = height;
  h.planes = 1;
  h.bit_count = 24;
  h.size_image = static_cast<uint32_t>(stride * height);
  h.x_pels_per_meter = h.y_pels_per_meter = 2925;
  std::memcpy(dib, &h, sizeof h);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = dib + sizeof h + static_cast<size_t>(stride) * y;
    for (int x = 0; x < width; ++x) {
      // Pixels are stored low byte first, so colour 0x102030 is written as the bytes 0x30, 0x20,
      // 0x10.
      row[3 * x] = colour & 0xFF;
      row[3 * x + 1] = (colour >> 8) & 0xFF;
      row[3 * x + 2] = (colour >> 16) & 0xFF;
    }
  }
  return dib;
}

int32_t latest_frame(Video_Player* p, void** frame) {
  const int32_t r = note("latest_frame", "latest_frame");
  fake_state* s = state_of(p);
  bool give = false;
  int width = 0, height = 0, n = 0;
  {
    std::lock_guard<std::mutex> hold(lock);
    give = script.give_frames;
    width = script.frame_width;
    height = script.frame_height;
    // A frame number is used up only when a frame will actually be handed out.
    if (give && s) n = frames_given++;
  }
  // When frames are off or the handle was never opened, *frame is left untouched.
  if (!give || !s) return r;
  // The slot's old frame is freed before it is reused, so a handle holds at most five frames. A
  // returned pointer stays valid until five more frames are given; next runs 0 to 4 and wraps to
  // 0.
  free(s->frames[s->next]);
  s->frames[s->next] = make_frame(width, height, fake_frame_colour(n));
  *frame = s->frames[s->next];
  s->next = (s->next + 1) % 5;
  return r;
}

int32_t get_pan(Audio_Player*, int32_t* pan) {
  *pan = 0;
  return note("get_pan", "get_pan");
}
int32_t get_position(Audio_Player*, int32_t* value, int32_t unit) {
  const int32_t r = note(format("get_position %ld", unit), "get_position");
  std::lock_guard<std::mutex> hold(lock);
  // The position lookup reads info[unit] in the same way get_info reads info[kind].
  if (r == 0 && unit >= 0 && unit < 4) *value = script.info[unit];
  return r;
}
int32_t audio_open(Audio_Player* p, const char* name) {
  return open_file(p, name, std::string("open ") + (name ? name : ""));
}

template <typename F>
mosk_entry entry(F f) {
  // The typed entry function is cast to the registry's generic entry type.
  return reinterpret_cast<mosk_entry>(f);
}

// The all-null row ends the table.
Mosk_List fake_rows[] = {
    {"VIDEO", "fake_video_entry", entry(fake_video_entry), ".fak", "Fake Video Player", 1, 0, "fake", 1, nullptr, 0},
    {"AUDIO", "fake_audio_entry", entry(fake_audio_entry), ".fau", "Fake Audio Player", 1, 0, "fake", 1, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0},
};

}  // namespace

std::vector<std::string> fake_player_calls() {
  std::lock_guard<std::mutex> hold(lock);
  return calls;
}
void fake_player_clear_calls() {
  std::lock_guard<std::mutex> hold(lock);
  calls.clear();
}
fake_player_script& fake_player() { return script; }
void fake_players_reset() {
  std::lock_guard<std::mutex> hold(lock);
  calls.clear();
  script = fake_player_script{};
  frames_given = 0;
}
// Colours repeat every 16 frames. For example, n = 2 gives 0x102030 + 0x141618 = 0x243648.
uint32_t fake_frame_colour(int n) { return 0x102030u + 0x0A0B0Cu * static_cast<uint32_t>(n % 16); }

namespace {

void note_window(win_window* window) {
  std::lock_guard<std::mutex> hold(lock);
  // The window handed to an entry is recorded so tests can check which window a plug-in received.
  script.entry_window = window;
}

// A player table with the slots both kinds of player have, made as the entry
// of a plug-in makes it, the window it was given noted.
template <typename Player>
Player* new_player(win_window* window) {
  note_window(window);
  // calloc zeroes the table, so any slot not set here or by the caller stays null.
  auto* t = static_cast<Player*>(calloc(1, sizeof(Player)));
  t->destroy = destroy<Player>;
  t->error_text = error_text;
  t->set_loop = set_loop<Player>;
  t->play = play<Player>;
  t->is_playing = is_playing<Player>;
  t->terminate = terminate;
  t->set_balance = set_balance<Player>;
  t->seek = seek<Player>;
  t->set_volume = set_volume<Player>;
  t->stop = stop<Player>;
  t->spare = spare;
  return t;
}

}  // namespace

Video_Player* fake_video_entry(win_window* window, sound_holder*) {
  auto* t = new_player<Video_Player>(window);
  t->get_info = get_info<Video_Player>;
  t->open = video_open;
  t->move = move;
  t->update = update;
  t->latest_frame = latest_frame;
  return t;
}

Audio_Player* fake_audio_entry(win_window* window, sound_holder*) {
  auto* t = new_player<Audio_Player>(window);
  t->get_pan = get_pan;
  t->get_position = get_position;
  t->open = audio_open;
  return t;
}

// The failing entries record the window but return no player, modelling an entry that makes
// nothing.
Video_Player* failing_video_entry(win_window* window, sound_holder*) {
  note_window(window);
  return nullptr;
}
Audio_Player* failing_audio_entry(win_window* window, sound_holder*) {
  note_window(window);
  return nullptr;
}

void fake_registry_begin() { fake_registry_begin(fake_rows); }
void fake_registry_begin(Mosk_List* rows) {
  // The registry is terminated first, so it starts fresh with only the given rows.
  mosk_terminate(0);
  mosk_initialize(rows, MOSK_ENUM_STATIC_CFG);
}
void fake_registry_end() { mosk_terminate(0); }
