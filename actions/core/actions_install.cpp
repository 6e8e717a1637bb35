#include "actions/core/actions_install.h"

#include "actions/core/dispatch.h"
#include "channels/comm/actions_service.h"

namespace {

const ar_row* rows(size_t* count) {
  if (count) *count = AR_COUNT;
  return KX_ar_table;
}

const ar_layout* layouts(size_t* count) {
  if (count) *count = KX_ar_layout_count;
  return KX_ar_layouts;
}

const kx_actions_service actions_record = {
    .KX_ar_rows = rows,
    .KX_ar_layouts = layouts,
    .KX_call_ar_row = KX_call_ar_row,
};

}  // namespace

void actions_install() { kx_actions = &actions_record; }
