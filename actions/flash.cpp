#include "actions/flash.h"

#include "actions/core/dispatch.h"
#include "display/model/node_tree.h"
#include "display/update/flashing.h"

void Flash_Object(const char* path, int16_t period) {
  ar_value a[] = {{.text = path}, {.i = period}};
  KX_call_ar(AR_Flash_Object, a);
}

void Unflash_Object(const char* path) {
  ar_value a[] = {{.text = path}};
  KX_call_ar(AR_Unflash_Object, a);
}

void Start_Flash(const char* path) {
  ar_value a[] = {{.text = path}};
  KX_call_ar(AR_Start_Flash, a);
}

void Stop_Flash(const char* path) {
  ar_value a[] = {{.text = path}};
  KX_call_ar(AR_Stop_Flash, a);
}

void Set_Flash_Period(const char* path, int32_t period) {
  ar_value a[] = {{.text = path}, {.i = period}};
  KX_call_ar(AR_Set_Flash_Period, a);
}

void Set_Flash_Duty_Cycle(const char* path, int32_t duty) {
  ar_value a[] = {{.text = path}, {.i = duty}};
  KX_call_ar(AR_Set_Flash_Duty_Cycle, a);
}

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
  KX_set_flash_period(c.object, c.args[1].i);
  return 0;
}

intptr_t ar_set_flash_duty_cycle(ar_call& c) {
  KX_set_flash_duty(c.object, c.args[1].i);
  return 0;
}
