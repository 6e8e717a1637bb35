/*
 * Runs a routine from its row. KX_call_ar_row checks that argument memory is present, may forward
 * the call, and expands a collection into one call per member. It then looks up the target object,
 * traces the call, and runs the row's check and body. Trace lines come from KX_ar_format, a
 * printf-like formatter that takes each value from the row's typed arguments instead of varargs.
 */
#include "actions/core/dispatch.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "actions/core/collections.h"
#include "channels/comm/ar_forward.h"
#include "channels/table/channel.h"
#include "display/model/lookup.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

// Non-zero only while that routine is calling itself for the members of a
// collection, so that a member is never expanded again.
uint8_t expanding[AR_COUNT];


bool is_output(ar_type t) {
  return t == ar_type::out_text || t == ar_type::out_i32 || t == ar_type::out_i16 || t == ar_type::out_u8 ||
         t == ar_type::out_f32 || t == ar_type::out_f64;
}

// The layout's own checks: memory the routine would read or write must be
// there. Counts and values are the routines' to judge, with their messages.
bool arguments_usable(const ar_row& row, const ar_value* args) {
  for (int i = 0; i < ar_arg_count(row); ++i) {
    const ar_arg& a = row.args[i];
    bool missing = false;
    if (ar_type_is_array(a.type)) {
      // An array's length comes from the argument named by count_arg, else from its fixed size; a
      // count of zero or less needs no memory, and AR_MAY_BE_NULL as the size lets null through at
      // any count.
      int32_t count = a.count_arg >= 0 ? args[a.count_arg].i : a.size;
      missing = count > 0 && !args[i].data && a.size != AR_MAY_BE_NULL;
    } else if (is_output(a.type)) {
      missing = !args[i].out;
    } else if (a.type == ar_type::indices) {
      // A null index list is allowed, but a present one must hold 0 to AR_MAX_INDICES entries.
      auto* ind = static_cast<const ar_indices*>(args[i].data);
      missing = ind && (ind->count < 0 || ind->count > AR_MAX_INDICES);
    }
    if (missing) {
      KX_PRINT_ERROR("Run error : %s: argument %s is missing or out of bounds\n", row.name, a.name);
      return false;
    }
  }
  return true;
}

intptr_t failure_of(const ar_row& row) {
  // A routine returning text fails with an empty text rather than row.failure.
  return row.result == ar_result::text ? ar_text("") : row.failure;
}

const char* text_or_empty(const char* t) { return t ? t : ""; }

// A float as the integer a %d wants, without undefined behaviour.
int saturate(double v) {
  // NaN gives 0, values past the int range clamp to its ends, and the rest truncate toward zero:
  // 3e9 gives INT_MAX, and -2.7 gives -2.
  if (std::isnan(v)) return 0;
  if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

int as_integer(ar_type t, const ar_value& v) {
  switch (t) {
    case ar_type::i32:
    case ar_type::i16:
    case ar_type::u8:
      return v.i;
    case ar_type::f32:
      return saturate(v.f);
    case ar_type::f64:
      return saturate(v.d);
    default:
      return 0;
  }
}

double as_real(ar_type t, const ar_value& v) {
  switch (t) {
    case ar_type::f32:
      return v.f;
    case ar_type::f64:
      return v.d;
    case ar_type::i32:
    case ar_type::i16:
    case ar_type::u8:
      return v.i;
    default:
      return 0;
  }
}

void append_formatted(std::string& out, const char* spec, ...) __attribute__((format(printf, 2, 3)));
void append_formatted(std::string& out, const char* spec, ...) {
  va_list ap, again;
  va_start(ap, spec);
  va_copy(again, ap);
  char small[128];
  // vsnprintf returns the full length even when the 128-byte buffer is too small; a longer result
  // is written again from the copied list into the string, grown by one byte for the terminator
  // and then cut back (200 characters: grow by 201, end 200 longer).
  int n = vsnprintf(small, sizeof small, spec, ap);
  va_end(ap);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, n);
  } else {
    size_t at = out.size();
    out.resize(at + n + 1);
    vsnprintf(out.data() + at, n + 1, spec, again);
    out.resize(at + n);
  }
  va_end(again);
}

}  // namespace

std::string KX_ar_format(const char* format, const ar_row& row, const ar_value* args) {
  std::string out;
  if (!format) return out;
  // When set, row.trace.args is a string of digits, each naming the argument for the next
  // conversion ("10" prints argument 1 first); an exhausted or out-of-range entry makes that
  // conversion print nothing.
  const char* order = row.trace.args;
  int count = ar_arg_count(row);
  int next = 0;  // the next argument, as an index into order or the list
  auto take = [&](ar_type& type) -> const ar_value* {
    int index;
    if (order) {
      if (!order[next]) return nullptr;
      index = order[next] - '0';
    } else {
      index = next;
    }
    ++next;
    if (index < 0 || index >= count) return nullptr;
    type = row.args[index].type;
    return &args[index];
  };
  for (const char* p = format; *p;) {
    if (*p != '%') {
      const char* end = strchr(p, '%');
      size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
      out.append(p, n);
      p += n;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // Flags, width and precision are kept; '*' and length modifiers are
    // dropped, since the argument's type is known here.
    std::string spec = "%";
    const char* q = p + 1;
    while (*q && strchr("-+ #0", *q)) spec += *q++;
    while (*q && (isdigit(static_cast<unsigned char>(*q)) || *q == '.' || *q == '*')) {
      if (*q != '*') spec += *q;
      ++q;
    }
    while (*q && strchr("hlLqjzt", *q)) ++q;
    char conv = *q;
    if (!conv) break;
    p = q + 1;
    ar_type type = ar_type::none;
    const ar_value* v = take(type);
    if (!v) continue;
    // Only the conversions listed here reach vsnprintf, so %n and any other never does.
    switch (conv) {
      case 's':
        spec += 's';
        append_formatted(out, spec.c_str(), type == ar_type::text ? text_or_empty(v->text) : "");
        break;
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
      case 'o':
      case 'c':
        spec += conv;
        if (conv == 'c') {
          append_formatted(out, "%c", static_cast<char>(as_integer(type, *v)));
        } else {
          append_formatted(out, spec.c_str(), as_integer(type, *v));
        }
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        spec += conv;
        append_formatted(out, spec.c_str(), as_real(type, *v));
        break;
      case 'p':
        append_formatted(out, "%p", v->data);
        break;
      default:
        break;  // an unknown conversion prints nothing and uses its argument
    }
  }
  return out;
}

bool KX_ar_trace_on(const ar_row& row) {
  if (!msg_trace_hook || !row.trace.format) return false;
  // Tracing needs a trace hook and a format, then either logic tracing flag, or colour tracing for
  // rows marked AR_TRACE_COLORS.
  return KX_trace_logic || KX_trace_logic_full || ((row.flags & AR_TRACE_COLORS) && KX_trace_colors);
}

void KX_ar_trace(const ar_row& row, const ar_value* args) {
  if (!KX_ar_trace_on(row)) return;
  // A row with a word function traces a copy in which each argument the function names is shown as
  // text; the copy's word is cleared so the recursive call takes the plain path.
  if (row.word) {
    ar_row shown = row;
    shown.word = nullptr;
    ar_value values[AR_MAX_ARGS];
    char words[AR_MAX_ARGS][AR_WORD_SIZE];
    for (int i = 0; i < ar_arg_count(row); ++i) {
      values[i] = args[i];
      if (const char* word = row.word(i, args, words[i])) {
        shown.args[i] = {row.args[i].name, ar_type::text};
        values[i].text = word;
      }
    }
    KX_ar_trace(shown, values);
    return;
  }
  KX_print_trace_prefix();
  // Plain rows and rows without a message set use their format as it is; the others take theirs
  // from kx_msg_lookup by set and number.
  const char* format = (row.flags & AR_PLAIN_TRACE) || row.trace.set == 0
                           ? row.trace.format
                           : kx_msg_lookup(row.trace.set, row.trace.number, row.trace.format);
  std::string line = KX_ar_format(format, row, args);
  // Passed through "%s" so the finished line is not read as a format again.
  if (msg_trace_hook) msg_trace_hook("%s", line.c_str());
}

bool KX_ar_expand(const ar_row& row, ar_value* args, bool from_peer) {
  // Nothing expands unless the row allows collections, is not already expanding, the hook is
  // installed and the row names an object.
  if (!(row.flags & AR_COLLECTIONS) || expanding[row.id] || !KX_collection_hook) return false;
  if (row.form == ar_form::none) return false;
  // The lookup's name buffer is shared: keep a copy of every name built.
  std::string name = row.form == ar_form::frame_object ? KX_frame_dot_object(args[0].text, args[1].text)
                                                       : text_or_empty(args[0].text);
  collection_member* member = KX_collection_hook(name.c_str());
  if (!member) return false;
  expanding[row.id] = 1;
  int count = ar_arg_count(row);
  for (; member; member = member->next) {
    ar_value copy[AR_MAX_ARGS];
    std::memcpy(copy, args, sizeof(ar_value) * count);
    std::string path;
    if (row.form == ar_form::frame_object) {
      // frame_object rows take the member's frame and object; path and crt rows get "frame.object"
      // in argument 0, kept alive in path until the call returns.
      copy[0].text = member->frame;
      copy[1].text = member->object;
    } else {
      path = KX_frame_dot_object(member->frame, member->object);
      copy[0].text = path.c_str();
    }
    // Each member call runs the full sequence, forwarding and lookup included; its result is
    // discarded.
    KX_call_ar_row(row, copy, from_peer);
  }
  expanding[row.id] = 0;
  // True makes KX_call_ar_row return the row's failure value for the whole collection call.
  return true;
}

gobject* KX_ar_lookup(const ar_row& row, const ar_value* args) {
  switch (row.form) {
    case ar_form::frame_object:
      return KX_find_object(args[0].text, args[1].text, row.class_code);
    case ar_form::path:
      return KX_find_object("", args[0].text, row.class_code);
    case ar_form::crt:
      return KX_find_object(args[0].text, "", row.class_code);
    case ar_form::none:
      break;
  }
  return nullptr;
}

intptr_t KX_call_ar_row(const ar_row& row, ar_value* args, bool from_peer) {
  if (!arguments_usable(row, args)) return failure_of(row);
  ar_call call{&row, args, nullptr, from_peer};
  // AR_OWN_STEPS rows skip forwarding, expansion, lookup, trace and check, and the body gets no
  // object.
  if (row.flags & AR_OWN_STEPS) return row.body(call);
  // A forwarded call whose low result byte is non-zero stops here with the failure value.
  if ((row.flags & AR_FORWARDS) && (KX_forward_ar_call(row, args) & 0xFF)) return failure_of(row);
  if (KX_ar_expand(row, args, from_peer)) return failure_of(row);
  const bool look_up = row.class_code != KX_CLASS_NONE && row.form != ar_form::none;
  const bool body_on_failure = row.flags & AR_BODY_ON_FAILED_LOOKUP;
  // With either flag the lookup precedes the trace: AR_LOOKUP_BEFORE_TRACE fails a missing object
  // untraced, while AR_TRACE_AFTER_LOOKUP traces it and fails it below, unless
  // AR_BODY_ON_FAILED_LOOKUP lets the body run.
  const bool first = look_up && (row.flags & (AR_LOOKUP_BEFORE_TRACE | AR_TRACE_AFTER_LOOKUP));
  if (first) {
    call.object = KX_ar_lookup(row, args);
    if (!call.object && !body_on_failure && !(row.flags & AR_TRACE_AFTER_LOOKUP)) return failure_of(row);
  }
  KX_ar_trace(row, args);
  if (row.check && !row.check(call)) return failure_of(row);
  // Otherwise the lookup follows the row's check, so a failing check never searches.
  if (look_up && !first) call.object = KX_ar_lookup(row, args);
  if (look_up && !call.object && !body_on_failure) return failure_of(row);
  return row.body(call);
}

// Calls from the wrappers are always local, never from a peer.
intptr_t KX_call_ar(ar_id id, ar_value* args) { return KX_call_ar_row(KX_ar_table[id], args, false); }

bool KX_ar_finite(const char* routine, std::initializer_list<float> values) {
  for (float v : values) {
    // Stops at the first value that is NaN or infinite, naming the routine.
    if (!std::isfinite(v)) {
      KX_PRINT_ERROR("Run error : %s: %f is not a usable value\n", routine, static_cast<double>(v));
      return false;
    }
  }
  return true;
}

// Through the ATN engine as the channel table stores its codes: nothing is
// stored while no engine is installed.
void KX_ar_set_sim_error(int32_t code) { KX_chan_sim_error(code); }
