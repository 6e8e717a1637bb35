/*
 * Handles the flash routines. Each public function passes its arguments to AR_CALL with its own
 * row, and the ar_* handlers below receive an ar_call whose object has already been looked up and
 * whose args[1] holds the second argument. Flash_Object's period is converted to milliseconds
 * here; the other handlers pass values straight to the display's flashing layer.
 */
#include "actions/flash.h"

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/model/node_tree.h"
#include "display/update/flashing.h"

void Flash_Object(const char* path, int16_t period) { return AR_CALL(Flash_Object, path, period); }

void Unflash_Object(const char* path) { return AR_CALL(Unflash_Object, path); }

void Start_Flash(const char* path) { return AR_CALL(Start_Flash, path); }

void Stop_Flash(const char* path) { return AR_CALL(Stop_Flash, path); }

void Set_Flash_Period(const char* path, int32_t period) { return AR_CALL(Set_Flash_Period, path, period); }

void Set_Flash_Duty_Cycle(const char* path, int32_t duty) { return AR_CALL(Set_Flash_Duty_Cycle, path, duty); }

intptr_t ar_flash_object(ar_call& c) {
  // A peer's value is a 16-bit field: keep it one.
  const int32_t sixtieths = static_cast<int16_t>(c.args[1].i);
  // Sixtieths become milliseconds by integer division: 30 gives 500 ms and 1 gives 16 ms. With a
  // duty of 50 half of it is shown, for 250/250 and 8/8.
  KX_start_flash(c.object, sixtieths * 1000 / 60, 50);
  return 0;
}

intptr_t ar_start_flash(ar_call& c) {
  const object_desc* d = KX_object_desc(c.object);
  // Uses the object's stored period and duty, or zero for both if it has no description.
  KX_start_flash(c.object, d ? d->flash_period : 0, d ? d->flash_duty : 0);
  return 0;
}

intptr_t ar_stop_flash(ar_call& c) {
  KX_stop_flash(c.object);
  return 0;
}

intptr_t ar_set_flash_period(ar_call& c) {
  // The value is passed on unclamped; the stored description ends up with a period of at least 1
  // and a duty of 0..100.
  KX_set_flash_period(c.object, c.args[1].i);
  return 0;
}

intptr_t ar_set_flash_duty_cycle(ar_call& c) {
  KX_set_flash_duty(c.object, c.args[1].i);
  return 0;
}
