// Tests only: the controllers' passes run on the test's own thread against
// the recording fake players, with every wait skipped and the error texts
// captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "display/media/media_records.h"
#include "plugins/multimedia/fake_player_test_support.h"
#include "plugins/multimedia/media_controllers.h"

std::vector<std::string> media_take_errors();
int media_capture_error(const char* format, ...);

class MediaControllerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A record as an object's creation makes it (no controller is started),
  // in a slot the fixture keeps.
  video_object_rec* video(const char* name, float x = 0, float y = 0, float w = 0, float h = 0);
  audio_object_rec* audio(const char* name);
  // A request stored as a routine stores it: under the lock, with its change
  // and request counted.
  template <typename Fn>
  void ask(video_object_rec* r, Fn fn) {
    ask_under(video_records_lock(), video_bump_request, r, fn);
  }
  template <typename Fn>
  void ask(audio_object_rec* r, Fn fn) {
    ask_under(audio_records_lock(), audio_bump_request, r, fn);
  }
  void video_file(video_object_rec* r, const std::string& name);
  void audio_file(audio_object_rec* r, const std::string& name);
  // A file that exists, named with the extension given.
  std::string file(const char* extension);
  // The calls the players got during n turns.
  std::vector<std::string> video_turns(int n = 1);
  std::vector<std::string> audio_turns(int n = 1);
  void start_video();
  void start_audio();

  bool video_running = false, audio_running = false;
  std::vector<std::string> files;
  video_object_rec* video_slots[16] = {};
  audio_object_rec* audio_slots[16] = {};
  int video_count = 0, audio_count = 0;

 private:
  template <typename Record, typename Fn>
  static void ask_under(std::mutex& lock, void (*bump)(), Record* r, Fn fn) {
    {
      std::lock_guard<std::mutex> hold(lock);
      fn(r);
      ++r->change_counter;
    }
    bump();
  }
};
