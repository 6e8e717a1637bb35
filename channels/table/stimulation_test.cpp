#include "channels/table/stimulation.h"

#include <cstring>

#include "channels/table/chan_test_support.h"
#include "channels/table/channels_install.h"
#include "platform/os/time_base.h"
#include "kernel/main/body.h"
#include "kernel/main/kernel_services.h"

namespace {

// The injected millisecond clock.
int64_t now_ms = 0;
int64_t clock_ms() { return now_ms; }

class Stimulation : public chan_test::ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    saved = KX_set_tick_source(clock_ms);
    KX_reset_time_base();
    now_ms = 1000;  // whatever the machine's clock: the first call is 0
    time_val first;
    KX_get_time(&first);
  }
  void TearDown() override {
    KX_set_tick_source(saved);
    KX_reset_time_base();
    ChannelTest::TearDown();
  }

  // The clock at tick t after the first update (a tick is 1/60 s).
  void AtTick(int64_t t) { now_ms = 1000 + (t * 1000 + 59) / 60; }

  float Value(const char* member) {
    const Chan_Member_Row* row = KX_find_chan_member(KX_stimulation_chan(), member);
    float v;
    memcpy(&v, KX_stimulation_chan()->data + row->offset, sizeof v);
    return v;
  }

  KX_tick_source saved = nullptr;
};

TEST_F(Stimulation, WaveformsAtKnownTicks) {
  KX_update_stimulation();  // t = 0
  for (const char* m : {"sin_1_0_Hz", "sin_0_1_Hz", "sin_0_01_Hz", "tri_1_0_Hz", "tri_0_1_Hz",
                        "tri_0_01_Hz", "ramp_10_0_Hz"}) {
    EXPECT_EQ(Value(m), 0.0f) << m;
  }
  for (const char* m : {"cos_1_0_Hz", "cos_0_1_Hz", "cos_0_01_Hz"}) EXPECT_EQ(Value(m), 1.0f) << m;
  for (const char* m : {"square_1_0_Hz", "square_0_1_Hz", "square_0_01_Hz"}) {
    EXPECT_EQ(Value(m), -1.0f) << m;  // the sine is not above 0
  }

  AtTick(15);  // a quarter second
  KX_update_stimulation();
  EXPECT_EQ(Value("sin_1_0_Hz"), 1.0f);
  EXPECT_NEAR(Value("cos_1_0_Hz"), 0.0f, 1e-6);
  EXPECT_EQ(Value("square_1_0_Hz"), 1.0f);
  EXPECT_EQ(Value("tri_1_0_Hz"), 1.0f);
  EXPECT_NEAR(Value("tri_0_1_Hz"), 0.1f, 1e-6);
  EXPECT_NEAR(Value("tri_0_01_Hz"), 0.01f, 1e-6);
  EXPECT_EQ(Value("ramp_10_0_Hz"), 2.5f);

  AtTick(30);
  KX_update_stimulation();
  EXPECT_NEAR(Value("tri_1_0_Hz"), 0.0f, 1e-6);
  EXPECT_EQ(Value("square_1_0_Hz"), -1.0f);  // sine of 180 degrees is 0

  AtTick(45);
  KX_update_stimulation();
  EXPECT_EQ(Value("tri_1_0_Hz"), -1.0f);
  EXPECT_EQ(Value("sin_1_0_Hz"), -1.0f);

  AtTick(150);  // a quarter period of 0.1 Hz
  KX_update_stimulation();
  EXPECT_EQ(Value("sin_0_1_Hz"), 1.0f);
  EXPECT_EQ(Value("tri_0_1_Hz"), 1.0f);
  EXPECT_EQ(Value("ramp_10_0_Hz"), 25.0f);

  AtTick(1500);  // a quarter period of 0.01 Hz
  KX_update_stimulation();
  EXPECT_EQ(Value("sin_0_01_Hz"), 1.0f);
  EXPECT_EQ(Value("tri_0_01_Hz"), 1.0f);
  EXPECT_EQ(Value("square_0_01_Hz"), 1.0f);
}

TEST_F(Stimulation, OneUpdatePerTickStampsTheChannel) {
  KX_iteration_counter = 4;
  KX_update_stimulation();
  EXPECT_EQ(KX_stimulation_chan()->write_stamp, 4);
  AtTick(3);
  KX_iteration_counter = 5;
  KX_update_stimulation();
  EXPECT_EQ(KX_stimulation_chan()->write_stamp, 5);
  const float ramp = Value("ramp_10_0_Hz");
  now_ms += 5;  // still tick 3
  KX_iteration_counter = 6;
  KX_update_stimulation();
  EXPECT_EQ(KX_stimulation_chan()->write_stamp, 5);
  EXPECT_EQ(Value("ramp_10_0_Hz"), ramp);
}

TEST_F(Stimulation, PausedTimeIsLeftOut) {
  KX_update_stimulation();
  AtTick(60);
  KX_update_stimulation();
  EXPECT_EQ(Value("ramp_10_0_Hz"), 10.0f);
  KX_pause_stimulation(1);
  KX_pause_stimulation(1);  // already paused: the pause start stays
  AtTick(120);
  KX_update_stimulation();  // nothing while paused
  EXPECT_EQ(Value("ramp_10_0_Hz"), 10.0f);
  AtTick(60 + 180);  // 3 s later
  KX_pause_stimulation(0);
  AtTick(60 + 180 + 6);
  KX_update_stimulation();
  EXPECT_EQ(Value("ramp_10_0_Hz"), 11.0f);  // t = 66: the 180 ticks are left out
}

TEST_F(Stimulation, ThePassComputesNothingWithoutAReader) {
  // The pass's input step, wired as the application wires it.
  const kx_channels_service* const saved = kx_channels;
  channels_install();
  Chan_Record* records[] = {nullptr};
  KX_init_chan_table(records);

  AtTick(15);
  KX_pass_input();
  EXPECT_FALSE(KX_stimulation_in_use());
  for (const char* m : {"cos_1_0_Hz", "square_0_1_Hz", "ramp_10_0_Hz", "sin_1_0_Hz"}) {
    EXPECT_EQ(Value(m), 0.0f) << m;
  }
  EXPECT_EQ(KX_stimulation_chan()->write_stamp, -1);

  // An action-routine read makes the channel live: the clock starts at the
  // first computing pass.
  KX_stimulation_chan()->atn_read = 1;
  KX_pass_input();
  EXPECT_EQ(Value("cos_1_0_Hz"), 1.0f);
  AtTick(30);
  KX_pass_input();
  EXPECT_EQ(Value("ramp_10_0_Hz"), 2.5f);
  KX_stimulation_chan()->atn_read = 0;
  kx_channels = saved;
}

TEST_F(Stimulation, TicksAreSixtiethsOfASecond) {
  struct {
    int64_t ms;
    int64_t ticks;
  } cases[] = {{0, 0}, {16, 0}, {17, 1}, {250, 15}, {1000, 60}, {999, 59},
               // Past 2^31 ms (24.8 days) the count goes on.
               {int64_t{1} << 32, static_cast<int64_t>((int64_t{1} << 32) * 0.06)}};
  for (const auto& c : cases) {
    now_ms = 1000 + c.ms;
    EXPECT_EQ(KX_stimulation_ticks(), c.ticks) << c.ms;
  }
}

}  // namespace
