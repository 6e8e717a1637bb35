/*
 * Exercises events inside one process: a second create returning the same event with the first's
 * kind and state, a manual event staying set until reset, a signal lost once the last handle
 * closes, unnamed events kept apart and null handles ignored, and one thread waking another
 * through a shared name.
 */
#include "platform/os/named_event.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(NamedEvent, ASecondMakeOpensTheSameEventWithItsOwnKindAndState) {
  os_event* first = os_event_create("Kivo_Test_Event", false, false);
  os_event* second = os_event_create("Kivo_Test_Event", true, true);
  EXPECT_EQ(first, second);
  // The second create asked for a manual, signalled event, but the first's automatic, unsignalled
  // state is kept, so a zero wait fails.
  EXPECT_FALSE(os_event_wait(second, 0)) << "the existing event's state is kept";
  os_event_set(first);
  EXPECT_TRUE(os_event_wait(second, 0));
  // The wait through the second handle reset the shared automatic event, so a wait through the
  // first one fails.
  EXPECT_FALSE(os_event_wait(first, 0)) << "an automatic-reset event lets one wait through";
  os_event_close(first);
  os_event_close(second);
}

TEST(NamedEvent, AManualEventStaysSignalledUntilReset) {
  os_event* e = os_event_create("Kivo_Manual_Event", true, true);
  EXPECT_TRUE(os_event_wait(e, 0));
  EXPECT_TRUE(os_event_wait(e, 0));
  os_event_reset(e);
  EXPECT_FALSE(os_event_wait(e, 0));
  os_event_close(e);
}

TEST(NamedEvent, TheLastCloseForgetsTheEventAndItsSignal) {
  os_event* e = os_event_create("Kivo_Closed_Event", false, false);
  os_event_set(e);
  os_event_close(e);
  os_event* again = os_event_create("Kivo_Closed_Event", false, false);
  // The closed event was deleted, so the new one starts unsignalled as asked.
  EXPECT_FALSE(os_event_wait(again, 0)) << "a signal no handle kept is lost";
  os_event_close(again);
}

TEST(NamedEvent, EventsWithoutANameAreNeverShared) {
  os_event* a = os_event_create(nullptr, false, false);
  os_event* b = os_event_create("", false, false);
  EXPECT_NE(a, b);
  os_event_set(a);
  EXPECT_FALSE(os_event_wait(b, 0));
  EXPECT_TRUE(os_event_wait(a, 0));
  os_event_close(a);
  os_event_close(b);
  EXPECT_FALSE(os_event_wait(nullptr, 0));
  os_event_set(nullptr);
  os_event_close(nullptr);
}

TEST(NamedEvent, AWaitingThreadWakesWhenAnotherSignalsByName) {
  os_event* waiting = os_event_create("Kivo_Ready_Event", false, false);
  std::thread signaller([] {
    os_event* e = os_event_create("Kivo_Ready_Event", false, false);
    os_event_set(e);
    os_event_close(e);
  });
  // A ceiling only a hung signaller reaches.
  EXPECT_TRUE(os_event_wait(waiting, 60000));
  signaller.join();
  os_event_close(waiting);
}

}  // namespace
