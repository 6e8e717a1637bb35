#include "actions/flash.h"

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/model/node_tree.h"
#include "display/update/flashing.h"

namespace {

// The flash words live in the object's generated description, which the
// generator leaves writable: a change reaches every instance of the frame.
object_desc* flash_words(gobject* object) { return const_cast<object_desc*>(KX_object_desc(object)); }

}  // namespace

void Flash_Object(const char* path, int16_t period) { return AR_CALL(Flash_Object, path, period); }

void Unflash_Object(const char* path) { return AR_CALL(Unflash_Object, path); }

void Start_Flash(const char* path) { return AR_CALL(Start_Flash, path); }

void Stop_Flash(const char* path) { return AR_CALL(Stop_Flash, path); }

void Set_Flash_Period(const char* path, int32_t period) { return AR_CALL(Set_Flash_Period, path, period); }

void Set_Flash_Duty_Cycle(const char* path, int32_t duty) { return AR_CALL(Set_Flash_Duty_Cycle, path, duty); }

intptr_t ar_flash_object(ar_call& c) {
  // A peer's value is a 16-bit field: keep it one.
  const int32_t sixtieths = static_cast<int16_t>(c.args[1].i);
  KX_start_flash(c.object, sixtieths * 1000 / 60, 50);
  return 0;
}

intptr_t ar_start_flash(ar_call& c) {
  const object_desc* d = KX_object_desc(c.object);
  KX_start_flash(c.object, d ? d->flash_period : 0, d ? d->flash_duty : 0);
  return 0;
}

intptr_t ar_stop_flash(ar_call& c) {
  KX_stop_flash(c.object);
  return 0;
}

intptr_t ar_set_flash_period(ar_call& c) {
  object_desc* d = flash_words(c.object);
  if (!d) return 0;
  d->flash_period = c.args[1].i < 1 ? 1 : c.args[1].i;
  KX_update_flash_timing(c.object);
  return 0;
}

intptr_t ar_set_flash_duty_cycle(ar_call& c) {
  object_desc* d = flash_words(c.object);
  if (!d) return 0;
  const int32_t duty = c.args[1].i;
  d->flash_duty = duty > 100 ? 100 : duty < 0 ? 0 : duty;
  KX_update_flash_timing(c.object);
  return 0;
}
