/*
 * Test support that runs the controllers' passes on the test's own thread. SetUp resets the
 * records and fake players, installs the fake registry, makes every wait a no-op and routes error
 * messages into a captured list. TearDown drains any controller a test started, restores the
 * defaults and deletes the temporary files. The helpers make records, store requests under the
 * kind's lock, and run turns while collecting the fake players' calls.
 */
#include "plugins/multimedia/media_controller_test_support.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "support/util/msg_format.h"

namespace {

// Texts in the order they were reported; media_take_errors empties the list.
std::mutex errors_lock;
std::vector<std::string> errors;

void no_wait(uint32_t) {}

}  // namespace

// Formats the message as printf would and keeps it instead of printing it; always answers 0.
int media_capture_error(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = msg_vformat(format, ap);
  va_end(ap);
  std::lock_guard<std::mutex> hold(errors_lock);
  errors.push_back(std::move(text));
  return 0;
}

// Swapping the list out returns each text once, so a second call with no new errors gives an empty
// list.
std::vector<std::string> media_take_errors() {
  std::lock_guard<std::mutex> hold(errors_lock);
  std::vector<std::string> out;
  out.swap(errors);
  return out;
}

void MediaControllerTest::SetUp() {
  media_records_reset_for_tests();
  fake_players_reset();
  fake_registry_begin();
  media_set_sleep_for_tests(no_wait);
  // Drops errors left by an earlier test.
  media_take_errors();
  msg_error_hook = media_capture_error;
}

void MediaControllerTest::TearDown() {
  // After the stop, the first turn releases every player and record; the next finds no cursor and
  // returns false, ending the loop.
  if (video_running) {
    video_controller_stop();
    while (video_controller_turn()) {
    }
    video_controller_finish();
  }
  if (audio_running) {
    audio_controller_stop();
    while (audio_controller_turn()) {
    }
    audio_controller_finish();
  }
  media_records_reset_for_tests();
  fake_registry_end();
  fake_players_reset();
  media_set_sleep_for_tests(nullptr);
  kx_media_followers = nullptr;
  msg_error_hook = msg_default_error;
  for (const std::string& f : files) unlink(f.c_str());
}

video_object_rec* MediaControllerTest::video(const char* name, float x, float y, float w, float h) {
  media_record_init init{};
  init.names[0] = "F";
  init.names[1] = name;
  init.names[2] = name;
  init.x = x;
  init.y = y;
  init.width = w;
  init.height = h;
  init.volume = 100;
  // Volume starts at 100; each call takes the next fixture slot.
  return video_create_record(init, &video_slots[video_count++]);
}

audio_object_rec* MediaControllerTest::audio(const char* name) {
  media_record_init init{};
  init.names[0] = "F";
  init.names[1] = name;
  init.names[2] = name;
  init.volume = 100;
  return audio_create_record(init, &audio_slots[audio_count++]);
}

void MediaControllerTest::video_file(video_object_rec* r, const std::string& name) {
  ask(r, [&](video_object_rec* v) {
    free(v->file_name);
    v->file_name = strdup(name.c_str());
    // Moving file_counter away from file_base makes the next settings pass take a file request and
    // open this name.
    ++v->file_counter;
  });
}

void MediaControllerTest::audio_file(audio_object_rec* r, const std::string& name) {
  ask(r, [&](audio_object_rec* a) {
    free(a->file_name);
    a->file_name = strdup(name.c_str());
    ++a->file_counter;
  });
}

std::string MediaControllerTest::file(const char* extension) {
  std::string name = "/tmp/kivo_media_test_XXXXXX";
  name += extension;
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  // mkstemps fills in the six X before the suffix, whose length is the extension's (".fak" gives
  // 4); the file is created empty and unlinked in TearDown.
  const int fd = mkstemps(buffer.data(), static_cast<int>(std::strlen(extension)));
  if (fd >= 0) close(fd);
  files.emplace_back(buffer.data());
  return files.back();
}

std::vector<std::string> MediaControllerTest::video_turns(int n) {
  // The log is cleared first, so the result holds only these turns' calls.
  fake_player_clear_calls();
  for (int i = 0; i < n; ++i) video_controller_turn();
  return fake_player_calls();
}

std::vector<std::string> MediaControllerTest::audio_turns(int n) {
  fake_player_clear_calls();
  for (int i = 0; i < n; ++i) audio_controller_turn();
  return fake_player_calls();
}

void MediaControllerTest::start_video() {
  ASSERT_EQ(video_controller_startup(nullptr), 0);
  video_running = true;
}

void MediaControllerTest::start_audio() {
  ASSERT_EQ(audio_controller_startup(nullptr), 0);
  audio_running = true;
}
