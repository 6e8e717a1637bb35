/*
 * Tests the service mechanism with a two-slot probe record. Install tables run in order and skip
 * null rows, and running a table twice runs its functions twice. A record counts as complete only
 * when the pointer is set and every slot is filled. An entry built from the probe pointer reads
 * whichever record the pointer holds at the moment of the call.
 */
#include "kernel/main/services.h"

#include <gtest/gtest.h>

#include "kernel/main/service_list.h"

namespace {

struct probe_service {
  int (*count)();
  void (*reset)();
};
const probe_service* probe = nullptr;

int count_one() { return 1; }
void reset_nothing() {}

const probe_service full{.count = count_one, .reset = reset_nothing};
// The second slot is empty, so the record is incomplete and its first empty slot is 1.
const probe_service half{.count = count_one, .reset = nullptr};

int runs = 0;
void install_probe() {
  probe = &full;
  ++runs;
}

TEST(Services, InstallFunctionsRunInTableOrderAndAnEmptyRowIsSkipped) {
  // Static, so that the capture-free lambdas, which must convert to kx_install_fn, can reach them.
  static int order[3];
  static int at;
  at = 0;
  const kx_install_fn table[] = {[] { order[at++] = 1; }, nullptr, [] { order[at++] = 2; },
                                 [] { order[at++] = 3; }};
  KX_install_services(table);
  ASSERT_EQ(at, 3);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 2);
  EXPECT_EQ(order[2], 3);
}

TEST(Services, ARecordIsCompleteOnlyWithEverySlotFilled) {
  probe = nullptr;
  EXPECT_FALSE(KX_service_complete(probe));
  runs = 0;
  const kx_install_fn table[] = {install_probe};
  KX_install_services(table);
  // Run twice: the install function runs each time and the pointer still ends at full.
  KX_install_services(table);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(KX_service_complete(probe));
  EXPECT_FALSE(KX_service_complete(&half));
}

// A missing slot is found by its place, through the entry a program lists
// for the service pointer, which reads the record installed now.
TEST(Services, AnEntryReadsTheInstalledRecordAndFindsItsFirstEmptySlot) {
  constexpr kx_service_entry entry = KX_service_entry<probe>("probe");
  EXPECT_STREQ(entry.name, "probe");
  EXPECT_EQ(entry.bytes, sizeof(probe_service));
  probe = nullptr;
  EXPECT_EQ(entry.record(), nullptr);
  probe = &full;
  ASSERT_EQ(entry.record(), &full);
  EXPECT_EQ(KX_service_empty_slot(entry.record(), entry.bytes), -1);
  probe = &half;
  EXPECT_EQ(KX_service_empty_slot(entry.record(), entry.bytes), 1);
  const probe_service first_missing{.count = nullptr, .reset = reset_nothing};
  EXPECT_EQ(KX_service_empty_slot(&first_missing, sizeof first_missing), 0);
  // Leaves the pointer null again for the other tests.
  probe = nullptr;
}

}  // namespace
