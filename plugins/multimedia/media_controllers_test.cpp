// What the two controllers share in how they start: the window each takes
// from its thread's parameter, and the named event each signals once its
// players are made.
#include "plugins/multimedia/media_controllers.h"

#include <gtest/gtest.h>

#include "platform/os/named_event.h"
#include "plugins/multimedia/media_controller_test_support.h"

namespace {

using calls = std::vector<std::string>;

// Casts a function of any signature to the registry's entry type, so a failing player entry can
// sit in a Mosk_List row.
template <typename F>
mosk_entry entry(F f) {
  return reinterpret_cast<mosk_entry>(f);
}

// One row per controller kind: a registry row whose entry makes no player, the kind's thread main
// and startup, which parameter word holds its window, its ready event, and the refusal its failed
// start prints.
struct kind_case {
  const char* what;
  Mosk_List failing_row;
  intptr_t (*main)(void* parameter);
  int (*startup)(win_window* window);
  int window_word;  // of the thread's two-word parameter
  const char* ready_event;
  const char* refusal;
};

const kind_case kinds[] = {
    {"audio",
     {"AUDIO", "failing", entry(failing_audio_entry), ".fau", "Failing Audio", 1, 0, "fake", 1, nullptr, 0},
     audio_controller_main,
     audio_controller_startup,
     0,
     kAudioControllerEvent,
     "Cannot create the Audio_Player with Failing Audio\n"},
    {"video",
     {"VIDEO", "failing", entry(failing_video_entry), ".fak", "Failing Video", 1, 0, "fake", 1, nullptr, 0},
     video_controller_main,
     video_controller_startup,
     1,
     kVideoControllerEvent,
     "Cannot create the Video_Player with Failing Video\n"},
};

class MediaControllers : public MediaControllerTest {};

TEST_F(MediaControllers, EachTakesItsWindowFromItsOwnParameterWord) {
  for (const kind_case& k : kinds) {
    SCOPED_TRACE(k.what);
    Mosk_List rows[] = {k.failing_row, {nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0}};
    fake_registry_begin(rows);
    int first = 0, second = 0;
    // Two distinct addresses, so the window main hands to its player entry shows which word it
    // read: 0 for audio, 1 for video.
    void* words[2] = {&first, &second};
    // The failing entry makes no player, so main returns -1 after printing the refusal, and the
    // fake player still records the window it was given.
    EXPECT_EQ(k.main(words), -1);
    void* const given = fake_player().entry_window;
    EXPECT_EQ(given, words[k.window_word]);
    EXPECT_EQ(media_take_errors(), calls{k.refusal});
  }
}

TEST_F(MediaControllers, EachSignalsItsNamedEventOnceItsPlayersAreMade) {
  for (const kind_case& k : kinds) {
    SCOPED_TRACE(k.what);
    os_event* ready = os_event_create(k.ready_event, false, false);
    Mosk_List rows[] = {k.failing_row, {nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0}};
    fake_registry_begin(rows);
    // A start refused by the failing row must leave the event unsignalled; the error it prints is
    // drained so it cannot leak into the next kind.
    EXPECT_EQ(k.startup(nullptr), -1);
    media_take_errors();
    EXPECT_FALSE(os_event_wait(ready, 0)) << "a controller that could not start is not ready";
    // With the default registry the start succeeds; the first zero wait finds the event set, and
    // the second finds it clear, so it was signalled once.
    fake_registry_begin();
    if (k.window_word == 0) {
      start_audio();
    } else {
      start_video();
    }
    EXPECT_TRUE(os_event_wait(ready, 0));
    EXPECT_FALSE(os_event_wait(ready, 0)) << "signalled once";
    os_event_close(ready);
  }
}

}  // namespace
