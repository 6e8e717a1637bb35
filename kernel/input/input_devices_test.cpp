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
  bool hidden;
};

std::vector<std::string> log;
int32_t open_error = 0, read_error = 0, error_handler_answer = 0;
int32_t next_minor = 0;
uint8_t next_has_data = 1;
float next_values[3] = {0.5f, 0.25f, 1.0f};

fake_object* obj(gnode* g) { return reinterpret_cast<fake_object*>(g); }
gnode* node(fake_object* o) { return reinterpret_cast<gnode*>(o); }

void open_ok(int32_t* error) {
  log.push_back("open");
  *error = open_error;
}
void read_fn(int32_t* minor, uint8_t* has_data, float values[3], int32_t* error) {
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

std::vector<driv_entry> rows;
driv_tbl table;

void use_table(std::vector<driv_entry> r) {
  rows = std::move(r);
  table = {static_cast<int32_t>(rows.size()), rows.data()};
  KX_driver_table = &table;
}

void install() {
  log.clear();
  open_error = read_error = error_handler_answer = 0;
  next_minor = 0;
  next_has_data = 1;
  kernel_test::device_objects().object_device = [](gnode* g, const char** name, const char** driver, int32_t* minor) {
    *name = obj(g)->name;
    *driver = obj(g)->driver;
    *minor = obj(g)->minor;
    return 1;
  };
  kernel_test::display().object_class_code = [](gnode* g) { return obj(g)->class_code; };
  kernel_test::display().KX_set_gnode_visible = [](gnode* g, int visible) { obj(g)->hidden = !visible; };
  kernel_test::device_objects().pot_range = [](gnode*, float* lo, float* hi) {
    *lo = 10;
    *hi = 20;
    return 1;
  };
  kernel_test::device_objects().knob_mapping = [](gnode* g, int* has_range, float* first, float* second, float* scale,
                             float* offset) {
    *has_range = obj(g)->minor == 1;
    *first = 100;
    *second = 200;
    *scale = 4;
    *offset = 1;
    return 1;
  };
  kernel_test::device_objects().locator_ranges = [](gnode*, float* x0, float* x1, float* y0, float* y1) {
    *x0 = 0;
    *x1 = 100;
    *y0 = -1;
    *y1 = 1;
    return 1;
  };
}

class InputDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel_test::reset();
    install();
  }
};

TEST_F(InputDevices, AnEmptyTableBindsNothingAndSaysSo) {
  use_table({});
  fake_object o{"Knob1", "panel", 0, 15, false};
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
  use_table({row("panel", KX_DRIVER_PER_DEVICE)});
  KX_init_input_devices();
  KX_open_input_devices();
  std::vector<fake_object> objects(129, fake_object{"B", "panel", 0, 16, false});
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(KX_bind_input_device(node(&objects[i])));
  EXPECT_FALSE(KX_bind_input_device(node(&objects[128])));
  EXPECT_EQ(kernel_test::errors, "Bad input device driver table entry [entry no 128]\n");
}

TEST_F(InputDevices, FailuresAskTheDriversErrorHandler) {
  use_table({row("panel", KX_DRIVER_PER_POLL)});
  KX_init_input_devices();
  open_error = 1;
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
  use_table({row("panel", KX_DRIVER_PER_POLL)});
  KX_init_input_devices();
  KX_open_input_devices();
  static std::vector<float> pressed;
  KX_set_knob_input_fct([](gnode*, float v, int32_t, int32_t) { pressed.push_back(v); });
  fake_object knob{"Knob", "panel", 5, 15, false};
  KX_bind_input_device(node(&knob));
  next_minor = 9;
  KX_read_input_devices();
  EXPECT_EQ(kernel_test::errors,
            "Driver [panel] Read function returns unknown minor device number\n");
  EXPECT_TRUE(pressed.empty());
  next_minor = 5;
  KX_read_input_devices();
  EXPECT_EQ(pressed, std::vector<float>{0.5f * 4 + 1});
}

TEST_F(InputDevices, DeviceValuesAreMappedPerClass) {
  static std::vector<std::string> got;
  got.clear();
  KX_set_field_input_fct([](gnode*) { got.push_back("field"); });
  KX_set_pot_input_fct([](gnode*, float v, int32_t, int32_t) {
    got.push_back("pot " + std::to_string(v));
  });
  KX_set_knob_input_fct([](gnode*, float v, int32_t, int32_t) {
    got.push_back("knob " + std::to_string(v));
  });
  KX_set_button_input_fct([](gnode*, int32_t a, int32_t b) {
    got.push_back("button " + std::to_string(a) + std::to_string(b));
  });
  KX_set_switch_input_fct([](gnode*, int32_t v, int32_t, int32_t) {
    got.push_back("switch " + std::to_string(v));
  });
  KX_set_menu_input_fct([](gnode*, int32_t sel, int32_t item, int32_t, int32_t) {
    got.push_back("menu " + std::to_string(sel) + " " + std::to_string(item));
  });
  KX_set_locator_input_fct([](gnode*, int32_t action, float x, float y, int32_t, int32_t) {
    got.push_back("locator " + std::to_string(action) + " " + std::to_string(x) + " " +
                  std::to_string(y));
  });
  KX_set_rotor_input_fct([](gnode*, float v, int32_t, int32_t) {
    got.push_back("rotor " + std::to_string(v));
  });
  KX_set_class_input_fct(20, [](gnode*) { got.push_back("key"); });
  KX_set_class_input_fct(5, [](gnode*) { got.push_back("ignored"); });
  struct dispatch_case {
    int class_code;
    int32_t minor;
    float v1, v2, v3;
    const char* want;  // null: nothing
  } cases[] = {
      {7, 0, 0, 0, 0, "field"},
      {22, 0, 0, 0, 0, "field"},
      {14, 0, 0.5f, 0, 0, "pot 15.000000"},
      {15, 1, 0.25f, 0, 0, "knob 125.000000"},  // with a range pair
      {15, 0, 0.25f, 0, 0, "knob 2.000000"},    // scale and offset
      {16, 0, 0, 0, 0, "button 11"},
      {17, 0, 2.9f, 0, 0, "switch 2"},
      {20, 0, 0, 0, 0, "key"},
      {18, 0, 0, 0, 0, nullptr},  // no handler registered
      {23, 0, 3, 0, 0, "rotor 3.000000"},
      {24, 0, 0, 4, 0, "menu 0 4"},
      {24, 0, 1, 2, 0, "menu 1 2"},
      {24, 0, 2, 2, 0, nullptr},
      {26, 0, 1, 0.5f, 0.75f, "locator 1 50.000000 0.500000"},
      {5, 0, 0, 0, 0, nullptr},
  };
  for (const dispatch_case& c : cases) {
    got.clear();
    fake_object o{"o", "d", c.minor, c.class_code, false};
    KX_dispatch_device_input(node(&o), c.v1, c.v2, c.v3);
    if (c.want) {
      EXPECT_EQ(got, std::vector<std::string>{c.want}) << c.class_code;
    } else {
      EXPECT_TRUE(got.empty()) << c.class_code;
    }
  }
}

TEST_F(InputDevices, PerDeviceDriversAreReadForEachBoundObjectAndClosedAtTheEnd) {
  use_table({row("panel", KX_DRIVER_PER_DEVICE)});
  KX_init_input_devices();
  KX_open_input_devices();
  fake_object a{"A", "panel", 4, 16, false}, b{"B", "panel", 7, 16, false};
  KX_bind_input_device(node(&a));
  KX_bind_input_device(node(&b));
  next_minor = -1;  // the driver leaves the minor number as given
  next_has_data = 0;
  log.clear();
  KX_read_input_devices();
  KX_close_input_devices();
  KX_close_input_devices();  // closed once only
  EXPECT_EQ(log, (std::vector<std::string>{"read 4", "read 7", "close"}));
}

}  // namespace
