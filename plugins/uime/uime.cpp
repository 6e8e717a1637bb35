/*
 * Provides one input-method editor at a time, backed by the system's text input. create builds the
 * editor and its editor_record and makes it current; record_of answers only for that current
 * editor, so every method does nothing for any other. launch seeds the pending text and installs
 * the record's sink, through which editing replaces the composition and commit appends to the
 * pending text and sends the take-text key. get_text copies the pending text into the editor's
 * text; terminate and destroy release the sink, and destroy also frees everything and clears
 * current so a new editor can be made.
 */
#include "plugins/uime/uime.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/input/input.h"
#include "platform/win/window.h"

namespace {

struct editor_record {
  int32_t x = 0, y = 0, width = 0, height = 0;
  void* owner = nullptr;
  // Never longer than UIME_MAX_UNITS: launch keeps at most 128 units and commit clamps each
  // addition to the room left.
  std::vector<uint16_t> pending;      // the launch's text and the commits since
  std::vector<uint16_t> composition;  // not yet committed
  win_text_input_sink sink{};
};

// The one live editor, or null; create refuses while it is set.
Uime_Editor* current = nullptr;
// Starts at 1 and is changed only by entry.
int32_t mode = 1;

editor_record* record_of(Uime_Editor* editor) {
  // An editor that is not the current one, including a copy of it, gets null, so its editor_data
  // is never read.
  return editor != nullptr && editor == current ? static_cast<editor_record*>(editor->editor_data) : nullptr;
}

// The input method's text comes in UTF-8 pieces of at most 32 bytes.
std::vector<uint16_t> units_of(const char* utf8) {
  uint16_t buffer[64];
  const int n = win_utf8_to_utf16(utf8, buffer, 64);
  // Only the count the conversion reports is kept.
  return std::vector<uint16_t>(buffer, buffer + n);
}

// The two integer arguments are ignored; each call replaces the whole composition.
void editing(void* context, const char* utf8, int, int) {
  auto* r = static_cast<editor_record*>(context);
  r->composition = units_of(utf8);
}

// Any composition ends with a commit. The take-text key is sent even when no room is left and
// nothing is added.
void commit(void* context, const char* utf8) {
  auto* r = static_cast<editor_record*>(context);
  r->composition.clear();
  const std::vector<uint16_t> units = units_of(utf8);
  // Example: pending at 32765 and a 3-unit commit leaves room 2, so only the first 2 units are
  // added.
  const size_t room = UIME_MAX_UNITS - r->pending.size();
  r->pending.insert(r->pending.end(), units.begin(), units.begin() + static_cast<long>(std::min(room, units.size())));
  KX_input_key(UIME_TAKE_TEXT_KEY);
}

void hand_back(editor_record* r) {
  r->composition.clear();
  // The sink is cleared only if it is still this record's, leaving any other installed sink alone.
  if (win_text_input_sink_now() == &r->sink) win_set_text_input_sink(nullptr);
}

// Pending is not cleared, so each fetch returns everything since the launch. On empty pending or a
// failed realloc, 0 is returned and editor->text keeps its earlier contents.
int32_t get_text(Uime_Editor* editor) {
  editor_record* r = record_of(editor);
  if (r == nullptr || r->pending.empty()) return 0;
  const size_t n = r->pending.size();
  // One unit more than counted: the text ends in a zero for readers that
  // look for one.
  auto* text = static_cast<uint16_t*>(realloc(editor->text, (n + 1) * sizeof(uint16_t)));
  if (text == nullptr) return 0;
  memcpy(text, r->pending.data(), n * sizeof(uint16_t));
  text[n] = 0;
  // realloc may move the buffer, so the new pointer replaces editor->text only once the copy is
  // done.
  editor->text = text;
  return static_cast<int32_t>(n);
}

intptr_t launch(Uime_Editor* editor, const uint16_t* text) {
  editor_record* r = record_of(editor);
  if (r == nullptr) return 0;
  r->pending.clear();
  // Copying stops at the first zero unit, at 128 units, or at once for a null text.
  for (int i = 0; text != nullptr && i < UIME_LAUNCH_UNITS && text[i] != 0; i++) r->pending.push_back(text[i]);
  r->composition.clear();
  // The sink's context is the record, so editing and commit reach this record's text.
  r->sink = {editing, commit, r};
  win_set_text_input_sink(&r->sink);
  return 1;
}

int32_t set_geometry(Uime_Editor* editor, int32_t x, int32_t y, int32_t width, int32_t height) {
  editor_record* r = record_of(editor);
  if (r == nullptr) return 0;
  r->x = x, r->y = y, r->width = width, r->height = height;
  win_set_text_input_rect(x, y, width, height);
  // The height given is returned as the result.
  return height;
}

void terminate(Uime_Editor* editor) {
  if (editor_record* r = record_of(editor)) hand_back(r);
}

void destroy(Uime_Editor* editor) {
  editor_record* r = record_of(editor);
  if (r == nullptr) return;
  hand_back(r);
  // text came from realloc and the editor from calloc, so both are released with free, while the
  // record came from new.
  free(editor->text);
  delete r;
  free(editor);
  // Clearing current lets the next create succeed.
  current = nullptr;
}

Uime_Editor* create(void* owner) {
  if (current != nullptr) return nullptr;
  // calloc zeroes text, so the first get_text's realloc starts from null.
  auto* editor = static_cast<Uime_Editor*>(calloc(1, sizeof(Uime_Editor)));
  if (editor == nullptr) return nullptr;
  auto* r = new editor_record;
  r->owner = owner;
  editor->editor_data = r;
  editor->get_text = get_text;
  editor->launch = launch;
  editor->set_geometry = set_geometry;
  editor->terminate = terminate;
  editor->destroy = destroy;
  current = editor;
  return editor;
}

Uime_Editor* entry(void* owner, int32_t its_mode) {
  Uime_Editor* editor = create(owner);
  // The mode is set even when create gave null because an editor already exists.
  mode = its_mode;
  return editor;
}

}  // namespace

Uime_Editor* UIME_wininit(void* owner, intptr_t, intptr_t, int32_t*) { return entry(owner, 0); }
Uime_Editor* UIME_kxinit(void* owner, intptr_t, intptr_t, int32_t*) { return entry(owner, 1); }
Uime_Editor* UIME_asianinit(void* owner, intptr_t, intptr_t, int32_t*) { return entry(owner, 2); }

int32_t uime_mode() { return mode; }

const uint16_t* uime_composition(int* units) {
  editor_record* r = record_of(current);
  *units = r ? static_cast<int>(r->composition.size()) : 0;
  return r && !r->composition.empty() ? r->composition.data() : nullptr;
}
