/*
 * Exercises the input-device layer with a fake driver table and fake display services. Driver
 * callbacks append to a log and take their results from globals the tests set. Objects are
 * fake_object records cast to gnode, and a recording service keeps every pushed value as text.
 * Each test starts from kernel_test::reset and install, then usually builds a table, runs init
 * before open, binds objects and reads them. The cases cover empty tables, the keyboard alias, the
 * 128-object limit, error handlers, matching of poll minors, per-device reads and closing.
 */
#include "kernel/input/input_devices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/main/kernel_test_support.h"

namespace {

// Objects are small records the fake display model reads through its services.
struct fake_object {
  const char* name;
  const char* driver;
  int32_t minor;
  int class_code;
  // Set by the visibility stub when the layer hides the object.
  bool hidden;
};

// The driver callbacks in call order, such as "open" or "read 4".
std::vector<std::string> log;
// A nonzero open_error or read_error makes the matching fake callback fail. error_handler_answer
// picks which of the two handler messages appears.
int32_t open_error = 0, read_error = 0, error_handler_answer = 0;
// A negative value leaves the caller's minor as it was given, which is how the per-device case
// sees its bound minors logged.
int32_t next_minor = 0;
uint8_t next_has_data = 1;
float next_values[3] = {0.5f, 0.25f, 1.0f};

// Casting works because the layer only stores the gnode pointer and passes it back to these fake
// services.
fake_object* obj(gnode* g) { return reinterpret_cast<fake_object*>(g); }
gnode* node(fake_object* o) { return reinterpret_cast<gnode*>(o); }

void open_ok(int32_t* error) {
  log.push_back("open");
  *error = open_error;
}
void read_fn(int32_t* minor, uint8_t* has_data, float values[3], int32_t* error) {
  // Logs the minor it was given before overwriting it, so the log shows what the layer passed in.
  log.push_back("read " + std::to_string(*minor));
  if (next_minor >= 0) *minor = next_minor;
  *has_data = next_has_data;
  memcpy(values, next_values, sizeof next_values);
  *error = read_error;
}
void close_fn(int32_t* error) {
  log.push_back("close");
  *error = 0;
}
void input_fn() {}
void error_fn(int32_t minor, int32_t, int32_t* error) {
  log.push_back("error handler " + std::to_string(minor));
  *error = error_handler_answer;
}

// With complete false the read slot is null, which makes init disable the row.
driv_entry row(const char* name, int32_t kind, bool complete = true) {
  driv_entry e{};
  strncpy(e.name, name, sizeof e.name - 1);
  e.kind = kind;
  e.open = reinterpret_cast<driv_callback>(open_ok);
  e.read = complete ? reinterpret_cast<driv_callback>(read_fn) : nullptr;
  e.input = input_fn;
  e.close = reinterpret_cast<driv_callback>(close_fn);
  e.error = reinterpret_cast<driv_callback>(error_fn);
  return e;
}

// Kept at file scope so table.rows stays valid while KX_driver_table points at it.
std::vector<driv_entry> rows;
driv_tbl table;

void use_table(std::vector<driv_entry> r) {
  rows = std::move(r);
  table = {static_cast<int32_t>(rows.size()), rows.data()};
  KX_driver_table = &table;
}

// What reached the display: the object's name and the three values.
std::vector<std::string> pushed;
const kx_device_input_service recording_input = {
    .push_value =
        [](gnode* g, float v1, float v2, float v3) {
          // std::to_string prints six decimals, so 0.5f appears as "0.500000".
          pushed.push_back(std::string(obj(g)->name) + " " + std::to_string(v1) + " " + std::to_string(v2) +
                           " " + std::to_string(v3));
        },
};

void install() {
  log.clear();
  open_error = read_error = error_handler_answer = 0;
  next_minor = 0;
  next_has_data = 1;
  next_values[0] = 0.5f;
  next_values[1] = 0.25f;
  next_values[2] = 1.0f;
  // The stub always succeeds and reports the fake object's own name, driver and minor.
  kernel_test::device_objects().object_device = [](gnode* g, const char** name, const char** driver, int32_t* minor) {
    *name = obj(g)->name;
    *driver = obj(g)->driver;
    *minor = obj(g)->minor;
    return 1;
  };
  kernel_test::display().KX_set_gnode_visible = [](gnode* g, int visible) { obj(g)->hidden = !visible; };
  pushed.clear();
  kx_device_input = &recording_input;
}

class InputDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel_test::reset();
    install();
  }
  void TearDown() override { kx_device_input = nullptr; }
  // Most cases need one working "panel" driver, already open.
  static void open_panel(int32_t kind) {
    // Builds a one-row table named "panel" of the given kind, then runs init and open so the
    // driver is open.
    use_table({row("panel", kind)});
    KX_init_input_devices();
    KX_open_input_devices();
  }
};

TEST_F(InputDevices, AnEmptyTableBindsNothingAndSaysSo) {
  use_table({});
  fake_object o{"Knob1", "panel", 0, 15, false};
  // The second bind after init fails with the bad-driver-name message. An object with an empty
  // driver name fails silently, and no driver callback is ever called.
  EXPECT_FALSE(KX_bind_input_device(node(&o)));  // not initialised: silent
  EXPECT_EQ(kernel_test::errors, "");
  KX_init_input_devices();
  KX_open_input_devices();
  KX_read_input_devices();
  KX_close_input_devices();
  EXPECT_FALSE(KX_bind_input_device(node(&o)));
  EXPECT_EQ(kernel_test::errors, "Load error: Device [Knob1] has bad driver name\n");
  fake_object none{"Light", "", 0, 6, false};
  EXPECT_FALSE(KX_bind_input_device(node(&none)));
  EXPECT_TRUE(log.empty());
}

TEST_F(InputDevices, BindingHidesTheObjectAndSgiKbdIsTheKeyboard) {
  use_table({row("keyboard", KX_DRIVER_PER_DEVICE), row("broken", KX_DRIVER_PER_DEVICE, false),
             row("gdi", KX_DRIVER_GDI)});
  KX_init_input_devices();
  // Only "keyboard" is opened: "broken" is disabled and the GDI row is not an input kind. The
  // sgi_kbd object binds to the keyboard row and is hidden.
  EXPECT_EQ(rows[1].kind, KX_DRIVER_DISABLED);  // no read callback
  KX_open_input_devices();
  EXPECT_EQ(log, std::vector<std::string>{"open"});
  fake_object key{"Key1", "sgi_kbd", 3, 16, false};
  EXPECT_TRUE(KX_bind_input_device(node(&key)));
  EXPECT_TRUE(key.hidden);
  EXPECT_EQ(KX_find_input_driver("gdi"), 2);
  EXPECT_EQ(KX_find_input_driver("none"), -1);
}

TEST_F(InputDevices, TheHundredAndTwentyNinthObjectIsRefused) {
  open_panel(KX_DRIVER_PER_DEVICE);
  std::vector<fake_object> objects(129, fake_object{"B", "panel", 0, 16, false});
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(KX_bind_input_device(node(&objects[i])));
  EXPECT_FALSE(KX_bind_input_device(node(&objects[128])));
  EXPECT_EQ(kernel_test::errors, "Bad input device driver table entry [entry no 128]\n");
}

TEST_F(InputDevices, FailuresAskTheDriversErrorHandler) {
  use_table({row("panel", KX_DRIVER_PER_POLL)});
  KX_init_input_devices();
  open_error = 1;
  // The open fails and the handler answers 0. The second open retries the row, and after that the
  // handler's answer of 1 selects the other message for the failed read.
  KX_open_input_devices();
  EXPECT_EQ(kernel_test::errors,
            "Cannot open device driver [panel]\nDriver application: panel\n");
  open_error = 0;
  error_handler_answer = 1;
  kernel_test::errors.clear();
  KX_open_input_devices();  // opens now
  read_error = 1;
  KX_read_input_devices();
  EXPECT_EQ(kernel_test::errors,
            "Cannot READ device driver [panel]\n"
            "Device driver [panel] application error handler\n");
}

TEST_F(InputDevices, APollDriversUnknownMinorIsReported) {
  open_panel(KX_DRIVER_PER_POLL);
  fake_object knob{"Knob", "panel", 5, 15, false};
  KX_bind_input_device(node(&knob));
  // The first read returns minor 9, which matches nothing and pushes nothing. Returning the bound
  // minor 5 pushes the knob's values.
  next_minor = 9;
  KX_read_input_devices();
  EXPECT_EQ(kernel_test::errors,
            "Driver [panel] Read function returns unknown minor device number\n");
  EXPECT_TRUE(pushed.empty());
  next_minor = 5;
  KX_read_input_devices();
  EXPECT_EQ(pushed, std::vector<std::string>{"Knob 0.500000 0.250000 1.000000"});
}

TEST_F(InputDevices, AReadGoesToTheDisplayAsReadAndWithoutADisplayNowhere) {
  open_panel(KX_DRIVER_PER_DEVICE);
  fake_object a{"A", "panel", 4, 16, false};
  KX_bind_input_device(node(&a));
  // Values out of any range, such as 2.9 and -1, reach the display unchanged. Once the service is
  // removed, neither a read nor a direct dispatch pushes anything or reports an error.
  next_values[0] = 2.9f;
  next_values[1] = -1;
  next_values[2] = 0.75f;
  KX_read_input_devices();
  EXPECT_EQ(pushed, std::vector<std::string>{"A 2.900000 -1.000000 0.750000"});
  kx_device_input = nullptr;
  KX_read_input_devices();
  KX_dispatch_device_input(node(&a), 1, 2, 3);
  EXPECT_EQ(pushed.size(), 1u);
  EXPECT_EQ(kernel_test::errors, "");
}

TEST_F(InputDevices, PerDeviceDriversAreReadForEachBoundObjectAndClosedAtTheEnd) {
  open_panel(KX_DRIVER_PER_DEVICE);
  fake_object a{"A", "panel", 4, 16, false}, b{"B", "panel", 7, 16, false};
  KX_bind_input_device(node(&a));
  KX_bind_input_device(node(&b));
  next_minor = -1;  // the driver leaves the minor number as given
  // With has_data 0 nothing is pushed. The log shows each bound minor read in bind order, and a
  // second close does nothing because the row is already closed.
  next_has_data = 0;
  log.clear();
  KX_read_input_devices();
  KX_close_input_devices();
  KX_close_input_devices();  // closed once only
  EXPECT_EQ(log, (std::vector<std::string>{"read 4", "read 7", "close"}));
}

}  // namespace
