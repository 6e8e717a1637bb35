// The audio controller: the media controller over the audio records and the
// AUDIO services. Its players draw nothing: no update, no geometry, no frames.
#include <iterator>

#include "display/media/media_records.h"
#include "plugins/multimedia/media_controller.h"
#include "plugins/multimedia/media_controllers.h"

namespace {

// Forwards a state change to the followers' audio hook when one is installed, and returns false
// when none is.
bool tell_status(const char* name, const char* state) {
  if (!kx_media_followers) return false;
  kx_media_followers->audio_status_hook(name, state);
  return true;
}

// Audio records carry no extra per-record data, which is why take_extra below is nullptr.
struct no_extra {};
using controller = media_controller<audio_object_rec, Audio_Player, no_extra>;

int32_t open_player(Audio_Player* p, const char* file_name, const controller::requests&) {
  // A player table with no open slot is not called, and the result is 0.
  return p->open ? p->open(p, file_name) : 0;
}

int32_t get_position(Audio_Player* p, int32_t* value, int32_t unit) {
  return p->get_position ? p->get_position(p, value, unit) : 0;
}

// The position comes before the other settings, in the applied unit, which
// takes any requested value.
void position_unit_step(const controller::kind&, audio_object_rec* r, const controller::requests& q) {
  r->applied_position_unit = q.position_unit;
}

void position_step(const controller::kind&, audio_object_rec* r, const controller::requests& q) {
  // Only a changed position is sought. The applied position is stored even when the seek reports
  // an error, so a refused seek is not retried until the request changes.
  if (q.position == r->applied_position) return;
  controller::report(r, controller::seek(r->player, q.position, r->applied_position_unit));
  r->applied_position = q.position;
  media_sleep(3);
}

// The order matters: the unit is set before the position, so the seek uses the new unit, and the
// position is set before the command, whose start seeks again.
constexpr controller::step steps[] = {
    position_unit_step,       position_step,          controller::volume_step, controller::mute_step,
    controller::balance_step, controller::loop_step, controller::command_step,
};

// Audio has no window, and open_applies_settings sends volume, balance and loop right after the
// open. The positions are read in order, time then percent, as get_position units 1 and 2 in the
// tests show.
constexpr controller::kind audio = {
    .registry_type = "AUDIO",
    .player_name = "Audio_Player",
    .ready_event = kAudioControllerEvent,
    .window_word = 0,
    .entry_settle_ms = 0,
    .cursor_take_out_ms = 10,
    .pass_take_out_ms = 3,
    .close_ms = 1,
    .after_close_ms = 1,
    .after_open_ms = 3,
    .failed_stop_ms = 3,
    .start_seek_ms = 3,
    .teardown_ms = 100,
    .open_applies_settings = true,
    .start_takes_requested_unit = true,
    .passed_over_deletes = false,
    .positions = {&audio_object_rec::time, &audio_object_rec::percent, nullptr},
    .records_lock = audio_records_lock,
    .first_object = audio_first_object,
    .discard_object = audio_discard_object,
    .file_exists = audio_file_exists,
    .request_count = audio_request_count,
    .suspend_requested = audio_suspend_requested,
    .stopping = audio_controller_stopping,
    .start = audio_controller_start,
    .stop = audio_controller_stop,
    .set_status = audio_set_controller_status,
    .tell_status = tell_status,
    .open = open_player,
    .read_position = get_position,
    .take_extra = nullptr,
    .steps = steps,
    .step_count = std::size(steps),
    .after_poll = nullptr,
    .after_status = nullptr,
};

// One controller instance holds the state shared by the entry points below.
controller the_controller{audio};

}  // namespace

// Each entry point forwards to the single controller.
int audio_controller_startup(win_window* window) { return the_controller.startup(window); }
bool audio_controller_turn() { return the_controller.turn(); }
intptr_t audio_controller_finish() { return the_controller.finish(); }
intptr_t audio_controller_main(void* parameter) { return the_controller.main(parameter); }
void audio_controller_release_all() { the_controller.release_all(); }
