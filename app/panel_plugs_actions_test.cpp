// The plug routines on the panel's own frame MAIN: a dial moved over to
// another Stimulation member follows it through the main iterations, stands
// still while it is turned off, and failures reach the ATN's "Sim_Error".
#include <gtest/gtest.h>

#include <cstring>

#include "actions/actions.h"
#include "app/panel_in_process.h"
#include "channels/table/channel.h"
#include "channels/table/stimulation.h"
#include "display/classes/dial_private.h"
#include "display/model/lookup.h"
#include "kernel/atn/atn_globals.h"

namespace {

class PanelPlugs : public ::testing::Test {
 protected:
  void SetUp() override {
    static char name[] = "panel";
    static char* argv[] = {name, nullptr};
    if (!panel_in_process::start(1, argv)) GTEST_SKIP() << "no window system";
  }
  static float Ramp() {
    float v;
    memcpy(&v, KX_stimulation_chan()->data + KX_find_chan_member(KX_stimulation_chan(), "ramp_10_0_Hz")->offset,
           sizeof v);
    return v;
  }
};

TEST_F(PanelPlugs, ADialConnectedToTheRampFollowsItAndStandsStillWhileTurnedOff) {
  auto* dial = static_cast<dial_object*>(KX_find_object("MAIN", "ADF_dl3", 35));
  ASSERT_NE(dial, nullptr);
  ASSERT_EQ(Connect_Plug("MAIN", "ADF_dl3", 0, "Stimulation", "ramp_10_0_Hz", 0, 0), 0);
  // A connection made again keeps its conversion; the ramp is taken as it is.
  Set_Plug_Connection("MAIN", "ADF_dl3", 0, 3, 1.0f, 0.0f, 0);
  panel_in_process::run_for(500);
  const float before = dial->value;
  EXPECT_NEAR(before, Ramp(), 0.01f);
  panel_in_process::run_for(500);
  EXPECT_NE(dial->value, before) << "the dial moves with the ramp";
  EXPECT_NEAR(dial->value, Ramp(), 0.01f);

  Turn_Object("MAIN.ADF_dl3", 0);
  const float frozen = dial->value;
  panel_in_process::run_for(500);
  EXPECT_EQ(dial->value, frozen);
  EXPECT_NE(Ramp(), frozen) << "the ramp went on";

  Turn_Object("MAIN.ADF_dl3", 1);
  panel_in_process::run_for(100);
  EXPECT_NEAR(dial->value, Ramp(), 0.01f);

  // As the application connected it.
  ASSERT_EQ(Connect_Plug("MAIN", "ADF_dl3", 0, "Stimulation", "tri_0_01_Hz", 0, 0), 0);
  Set_Plug_Connection("MAIN", "ADF_dl3", 0, 3, 16.0f, 16.0f, 0);
  panel_in_process::run_for(100);
}

TEST_F(PanelPlugs, FailuresOnTheStimulationChannelReachSimError) {
  Store_Integer_Global("Sim_Error", 0);
  EXPECT_EQ(Connect_Plug("MAIN", "ADF_dl3", 0, "Stimulation", "ramp", 0, 0), -1);
  EXPECT_EQ(Retrieve_Integer_Global("Sim_Error"), 3);
  EXPECT_EQ(Connect_Plug("MAIN", "ADF_dl3", 0, "Stimulation", "ramp_10_0_Hz", -4, 0, 0, 0, 0, 0), -1);
  EXPECT_EQ(Retrieve_Integer_Global("Sim_Error"), 6);
  float v;
  EXPECT_EQ(Channel_Member_Get_Buffer("Stimulation", "", "", "sin_1_0_Hz", 0, 1, 3, &v, 1, 2), -1);
  EXPECT_EQ(Retrieve_Integer_Global("Sim_Error"), 4);
  EXPECT_EQ(Channel_Member_Get_Buffer("Stimulation", "", "", "sin_1_0_Hz", 0, 1, 3, &v, 1, 0), 1);
  EXPECT_EQ(Channel_Member_Get_Buffer("Stimulation", "", "", "sin_1_0_Hz", 1, 1, 3, &v, 1, 0), -1);
  EXPECT_EQ(Retrieve_Integer_Global("Sim_Error"), 6);
  EXPECT_EQ(Channel_Member_Get_Buffer("Nowhere", "", "", "sin_1_0_Hz", 0, 1, 3, &v, 1, 0), -1);
  EXPECT_EQ(Retrieve_Integer_Global("Sim_Error"), 1);
}

}  // namespace
