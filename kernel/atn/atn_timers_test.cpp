// State timers on an injected clock: arming on entry, disarming on exit,
// firing in due-time order, periodic timers, freezing.
#include "kernel/atn/atn_internal.h"
#include "kernel/atn/atn_test_support.h"

namespace {

using namespace atn_test;

// Each action is logged as "name:state/index"; the unnamed instance started from file F logs
// ":0/1" for action 1 in state 0, since these tests show the index passed on is the transition's
// action number.
class Timers : public engine_test {
 protected:
  dispatch_fn logger() {
    return [this](atn_context* c, int32_t state, int32_t index) -> intptr_t {
      log.push_back(std::string(atn_or_empty(c->instance->name)) + ":" + std::to_string(state) + "/" +
                    std::to_string(index));
      // Lets a test act inside the running transition with the engine's own context.
      if (on_action) on_action(c, index);
      return 0;
    };
  }
  // Registers the ATNs in unit "U" (file "F") and starts MAIN at clock 0.
  void run(std::vector<atn_descriptor*> atns) {
    t.register_units({t.unit("U", "F", std::move(atns))}, {"F"});
    start_up();
  }
  // Loads MAIN into unit "U" without starting it, for cases that start
  // their own named instances.
  atn_descriptor* load_in_unit(const std::vector<state_spec>& states) {
    atn_descriptor* m = t.atn("MAIN", states, logger());
    t.register_units({t.unit("U", "F", {m})});
    KX_init_load_atns();
    return m;
  }
  // Sets the clock absolutely rather than advancing it, so a second call with the same value just
  // runs one more iteration at that time, as the freezing test does.
  void iterate_at(int64_t ms_since_start) {
    clock_ms = kStart + ms_since_start;
    KX_execute_actions();
  }
  // The dump prints through the error hook, so errors is emptied first and then holds exactly the
  // dump.
  std::string dump() {
    errors.clear();
    __atn_dump_timers();
    return errors;
  }

  // Equal to SetUp's starting value, so ms_since_start 1030 reads as 1:30000 on the ATN clock.
  static constexpr int64_t kStart = 1000000;
  std::vector<std::string> log;
  std::function<void(atn_context*, int32_t)> on_action;
};

// The timer {0, 0, 0, 1, 0} runs transition 0. It is not periodic, is relative and lasts 1 s, so
// it is due at 1:0. At 1000 ms the clock equals the due time and nothing fires; at 1001 the clock
// is strictly later.
TEST_F(Timers, ArmedOnEntryFiredWhenTheClockIsStrictlyLaterDisarmedOnExit) {
  // A: a 1 s timer running transition 0 (action 1, no change); "GO" to B.
  std::vector<state_spec> states = {
      {"A", {{{"TIMEOUT"}, 1, 0, 1, ATN_NO_CHANGE}, {{"GO"}, 0, 0, 0, 1}}, {}, {{0, 0, 0, 1, 0}}},
      {"B", {}},
  };
  run({t.atn("MAIN", states, logger())});
  EXPECT_EQ(__atn_work_pending(), 1);
  EXPECT_EQ(KX_atn_pending, 1) << "a pending timer keeps the ATN work flag set";
  iterate_at(1000);
  EXPECT_TRUE(log.empty()) << "due time equal to the clock does not fire";
  iterate_at(1001);
  EXPECT_EQ(log, std::vector<std::string>{":0/1"});
  EXPECT_EQ(__atn_work_pending(), 0) << "a non-periodic timer fires once";

  // A second instance arms A's timer again; "GO" moves it to B, which has no timers.
  __atn_start_instance_by_unit("U", "MAIN", "two", 2);
  EXPECT_EQ(__atn_work_pending(), 1);
  __atn_post_event(0, 1, "GO");
  KX_execute_actions();
  EXPECT_EQ(__atn_work_pending(), 0) << "leaving the state disarms its timers";
  EXPECT_EQ(KX_atn_pending, 0);
}

TEST_F(Timers, EqualDueTimesFireInArmingOrderWithTheTimerPseudoEvent) {
  // Both timers are due at 0.5 s and are armed in the order of the state's timer array, so the one
  // running transition 1 (SECOND) goes first. The action's event holds that transition's own
  // patterns, and the mode is 1.
  std::vector<state_spec> states = {
      {"A", {{{"FIRST", "x"}, 1, 0, 1, ATN_NO_CHANGE}, {{"SECOND"}, 1, 0, 2, ATN_NO_CHANGE}}, {},
       {{1, 0, 0, 0, 500000}, {0, 0, 0, 0, 500000}}},
  };
  std::vector<std::string> events;
  on_action = [&](atn_context* c, int32_t) {
    events.push_back(strings_of(c->event->strings) + " mode " + std::to_string(c->mode));
    EXPECT_NE(c->timer, nullptr);
  };
  run({t.atn("MAIN", states, logger())});
  iterate_at(501);
  EXPECT_EQ(log, (std::vector<std::string>{":0/2", ":0/1"}));
  EXPECT_EQ(events, (std::vector<std::string>{"SECOND mode 1", "FIRST|x mode 1"}));
}

TEST_F(Timers, PeriodicTimerCountsFromTheMomentItFired) {
  // Periodic 1 s timer: it fires at 1.03 s and is rearmed from that moment, so it is due at
  // 2:30000 rather than 2:0. At 2030 ms the clock equals the new due time and nothing fires; at
  // 2031 it fires.
  std::vector<state_spec> states = {{"A", {{{"TICK"}, 1, 0, 1, ATN_NO_CHANGE}}, {}, {{0, 1, 0, 1, 0}}}};
  run({t.atn("MAIN", states, logger())});
  iterate_at(1030);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(dump(),
            ">>>>Pending Timers\n"
            "  kivo_current_time <1:30000>\n"
            "  Pending Timer at 2:30000  Action 1 Event TICK  Atn: MAIN   State A\n"
            "<<<<<End of Pending Timers\n");
  iterate_at(2030);
  EXPECT_EQ(log.size(), 1u);
  iterate_at(2031);
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(Timers, SameStateRestartsNonPeriodicAndKeepsRunningPeriodic) {
  std::vector<state_spec> states = {
      {"A", {{{"ONCE"}, 1, 0, 1, ATN_NO_CHANGE}, {{"EVERY"}, 1, 0, 2, ATN_NO_CHANGE}, {{"AGAIN"}, 1, 0, 3, ATN_SAME_STATE}},
       {}, {{0, 0, 0, 1, 0}, {1, 1, 0, 1, 0}}},
  };
  run({t.atn("MAIN", states, logger())});
  clock_ms = kStart + 500;
  __atn_post_event(0, 1, "AGAIN");
  KX_execute_actions();
  EXPECT_EQ(dump(),
            ">>>>Pending Timers\n"
            "  kivo_current_time <0:500000>\n"
            "  Pending Timer at 1:0  Action 2 Event EVERY  Atn: MAIN   State A\n"
            "  Pending Timer at 1:500000  Action 1 Event ONCE  Atn: MAIN   State A\n"
            "<<<<<End of Pending Timers\n");
}

// Both instances are due at 1 s. The first firing moves its instance to B, which ends the firing
// loop, so two's timer waits for the next iteration even though it is already due at 2000 ms.
TEST_F(Timers, FiringThatChangesStateLeavesTheOtherDueTimersForTheNextIteration) {
  std::vector<state_spec> states = {
      {"A", {{{"T"}, 1, 0, 1, 1}}, {}, {{0, 0, 0, 1, 0}}},
      {"B", {}},
  };
  load_in_unit(states);
  __atn_start_instance_by_unit("U", "MAIN", "one", 1);
  __atn_start_instance_by_unit("U", "MAIN", "two", 1);
  KX_execute_actions();
  iterate_at(2000);
  EXPECT_EQ(log, std::vector<std::string>{"one:0/1"});
  iterate_at(2001);
  EXPECT_EQ(log, (std::vector<std::string>{"one:0/1", "two:0/1"}));
}

TEST_F(Timers, FrozenTimersFireInDueOrderAfterUnfreezingUntilOneChangesState) {
  // In A: T1 after 1 s (no change), T2 after 2 s (to B). Instance a starts
  // at 0 s, b at 0.5 s.
  std::vector<state_spec> states = {
      {"A", {{{"T1"}, 1, 0, 1, ATN_NO_CHANGE}, {{"T2"}, 1, 0, 2, 1}}, {}, {{0, 0, 0, 1, 0}, {1, 0, 0, 2, 0}}},
      {"B", {}},
  };
  // a's timers are due at 1 s and 2 s, b's at 1.5 s and 2.5 s. While frozen, nothing fires at 5 s
  // but the work flag stays set. After unfreezing they fire in due order: a T1, b T1, a T2. a's
  // move to B then stops the iteration before b's T2.
  load_in_unit(states);
  __atn_start_instance_by_unit("U", "MAIN", "a", 1);
  KX_execute_actions();
  iterate_at(500);
  __atn_start_instance_by_unit("U", "MAIN", "b", 1);
  atn_engine_hooks.freeze_timers(1);
  iterate_at(5000);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(KX_atn_pending, 1);
  atn_engine_hooks.freeze_timers(0);
  iterate_at(5000);
  EXPECT_EQ(log, (std::vector<std::string>{"a:0/1", "b:0/1", "a:0/2"}));
  iterate_at(5000);
  EXPECT_EQ(log, (std::vector<std::string>{"a:0/1", "b:0/1", "a:0/2", "b:0/2"}));
}

// Only inherited[0] is followed (S1, S2, then S4), so S3's 3 s timer is never armed. Each pending
// timer reports the state that owns its definition, not the instance's current state.
TEST_F(Timers, OnlyTheChainOfFirstInheritedStatesArmsItsTimers) {
  // S1 inherits S2 and S3; S2 inherits S4.
  std::vector<state_spec> states = {
      {"S1", {{{"T1"}}}, {}, {{0, 0, 0, 1, 0}}, {1, 2}},
      {"S2", {{{"T2"}}}, {}, {{1, 0, 0, 2, 0}}, {3}},
      {"S3", {{{"T3"}}}, {}, {{2, 0, 0, 3, 0}}},
      {"S4", {{{"T4"}}}, {}, {{3, 0, 0, 4, 0}}},
  };
  run({t.atn("MAIN", states, logger())});
  EXPECT_EQ(dump(),
            ">>>>Pending Timers\n"
            "  kivo_current_time <0:0>\n"
            "  Pending Timer at 1:0  Action 0 Event T1  Atn: MAIN   State S1\n"
            "  Pending Timer at 2:0  Action 0 Event T2  Atn: MAIN   State S2\n"
            "  Pending Timer at 4:0  Action 0 Event T4  Atn: MAIN   State S4\n"
            "<<<<<End of Pending Timers\n");
}

// An absolute timer due at 0:0 does not fire during start-up, when the clock still reads 0:0; at 1
// ms the clock is strictly past it and it fires.
TEST_F(Timers, AbsoluteTimerInThePastFiresAtTheNextFiring) {
  std::vector<state_spec> states = {{"A", {{{"AT"}, 1, 0, 1, ATN_NO_CHANGE}}, {}, {{0, 0, 1, 0, 0}}}};
  run({t.atn("MAIN", states, logger())});
  iterate_at(1);
  EXPECT_EQ(log, std::vector<std::string>{":0/1"});
}

// After T's EXIT nothing is pending. Get_Atn on file F plus an iteration leaves a timer pending
// again, which suspend removes and resume arms anew. CALL enters SUB, whose state has no timers,
// and MAIN's timer stays disarmed meanwhile.
TEST_F(Timers, ExitSuspendAndSubAtnCallLeaveNoTimerPending) {
  std::vector<state_spec> states = {
      {"A", {{{"T"}, 1, 0, 1, ATN_EXIT}, {{"CALL"}, 1, 0, 0, ATN_NO_CHANGE, 0, "SUB"}}, {}, {{0, 0, 0, 1, 0}}},
  };
  atn_descriptor* m = t.atn("MAIN", states, logger());
  atn_descriptor* sub = t.atn("SUB", {{"S", {{{"BACK"}, 1, 0, 0, ATN_RETURN}}}});
  run({m, sub});
  iterate_at(1001);
  EXPECT_EQ(__atn_work_pending(), 0) << "a timer transition ending in EXIT";

  Get_Atn("", "F");
  KX_execute_actions();
  EXPECT_EQ(__atn_work_pending(), 1);
  EXPECT_EQ(__atn_suspend_instance("U", "MAIN", "", 1), 1);
  EXPECT_EQ(__atn_work_pending(), 0) << "suspend";
  EXPECT_EQ(__atn_resume_instance("U", "MAIN", "", 1), 1);
  EXPECT_EQ(__atn_work_pending(), 1) << "resume arms again";

  __atn_post_event(0, 1, "CALL");
  KX_execute_actions();
  ASSERT_NE(m->first_instance->called, nullptr);
  EXPECT_EQ(__atn_work_pending(), 0) << "a call of a sub-ATN";
}

TEST_F(Timers, TimerWhoseActionSuspendsItsOwnInstanceIsFreedOnce) {
  // Instance a's timer suspends a (no change of state); b's timer is due
  // later in the same iteration and must still fire.
  std::vector<state_spec> states = {
      {"A", {{{"T"}, 1, 0, 1, ATN_NO_CHANGE}}, {}, {{0, 0, 0, 1, 0}}},
  };
  // a's action suspends a while a's own timer is firing, so the firing loop must not free that
  // timer a second time; b's timer, due 10 ms later, still fires in the same iteration at 2000 ms.
  on_action = [](atn_context* c, int32_t) {
    if (std::string(c->instance->name) == "a") __atn_suspend_instance("U", "MAIN", "a", 1);
  };
  atn_descriptor* m = load_in_unit(states);
  __atn_start_instance_by_unit("U", "MAIN", "a", 1);
  KX_execute_actions();
  advance_ms(10);
  __atn_start_instance_by_unit("U", "MAIN", "b", 1);
  KX_execute_actions();
  iterate_at(2000);
  EXPECT_EQ(log, (std::vector<std::string>{"a:0/1", "b:0/1"}));
  EXPECT_EQ(__atn_work_pending(), 0);
  EXPECT_EQ(m->first_instance->active, 0);
}

TEST_F(Timers, TimerTransitionThatArmsAnEarlierTimerRemovesTheRightOne) {
  // The action of A's 1 s timer arms a timer due before it, which goes in
  // front of the firing one.
  std::vector<state_spec> states = {
      {"A", {{{"T"}, 1, 0, 1, ATN_NO_CHANGE}, {{"ABS"}, 1, 0, 2, ATN_NO_CHANGE}}, {}, {{0, 0, 0, 1, 0}}},
  };
  atn_descriptor* m = t.atn("MAIN", states, logger());
  // Absolute and due at 0 s, so arming it during T's action puts it in front of the firing timer,
  // which is still linked. The loop must then remove T by search, not by taking the front. early
  // lives until the test ends, past every iteration that reads it.
  atn_timer_def early = {&m->transitions[1], 0, 1, 0, 0};  // absolute, due at 0 s
  on_action = [&](atn_context* c, int32_t index) {
    if (index == 1) __atn_arm_timer(c->instance, &early, 0);
  };
  run({m});
  iterate_at(1001);
  EXPECT_EQ(log, (std::vector<std::string>{":0/1", ":0/2"})) << "the early timer survived the firing and fired once";
  EXPECT_EQ(__atn_work_pending(), 0);
}

}  // namespace
