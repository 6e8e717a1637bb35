/*
 * Checks the unit rule, failure handling, zero fill, text copies, trace modes, marked lists and
 * array growth through the public calls. Usage is shared by all tests and never reset, so each
 * test reads mem_current_usage first and expects to come back to it. MemTrace sets TQX_MEM_TRACE,
 * resets the allocator so the next call reads the variable again, and sends trace lines into the
 * trace string; its destructor undoes all three.
 */
#include "support/util/mem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/util/msg.h"
#include "support/util/msg_capture.h"

namespace {

// Filled through msg_collect_into<trace>; MemTrace clears it on entry.
std::string trace;

// Runs with a given TQX_MEM_TRACE value (or none) and captures the trace hook.
class MemTrace {
 public:
  // The variable is set before the reset because read_environment runs lazily on the next
  // allocator call and sees whatever is set then.
  explicit MemTrace(const char* value) : saved_(msg_trace_hook) {
    if (value) setenv("TQX_MEM_TRACE", value, 1); else unsetenv("TQX_MEM_TRACE");
    mem_reset_for_tests();
    msg_trace_hook = msg_collect_into<trace>;
    trace.clear();
  }
  // Unsets and resets again so a later test without MemTrace runs with tracing off.
  ~MemTrace() {
    unsetenv("TQX_MEM_TRACE");
    mem_reset_for_tests();
    msg_trace_hook = saved_;
  }

 private:
  msg_print_fn saved_;
};

TEST(Mem, UnitRuleCountsWholeUnitsWithASpareByte) {
  // Each case rounds up to whole units and adds a spare one when n divides evenly: 7 gives 8, 8
  // gives 16.
  struct { size_t n, bytes; } cases[] = {{0, 8}, {1, 8}, {7, 8}, {8, 16}, {9, 16}, {15, 16}, {16, 24}};
  for (auto c : cases) EXPECT_EQ(mem_units_bytes(c.n), c.bytes) << c.n;
  const int32_t before = mem_current_usage();
  void* p = mem_alloc(9);
  EXPECT_EQ(mem_current_usage() - before, 16);
  mem_free(p, 9);
  EXPECT_EQ(mem_current_usage(), before);
  EXPECT_EQ(mem_alloc(0), nullptr);
  EXPECT_EQ(mem_current_usage() - before, 8);  // counted even for 0 bytes
  mem_free(nullptr, 0);
  EXPECT_EQ(mem_current_usage(), before);
}

TEST(Mem, ASizeTheHeapCannotHoldIsInsufficientMemory) {
  msg_fatal_capture fatal;
  const int32_t before = mem_current_usage();
  // With a 64-bit size_t, SIZE_MAX and SIZE_MAX - 6 wrap to a 0-byte unit count and the third
  // exceeds PTRDIFF_MAX, so calloc is never asked and the captured fatal error lets the call
  // return.
  for (size_t size : {SIZE_MAX, SIZE_MAX - 6, size_t{PTRDIFF_MAX} + 1}) {
    EXPECT_EQ(mem_alloc(size), nullptr) << size;
    mem_free(nullptr, size);  // the bookkeeping of a failure undone
  }
  EXPECT_EQ(mem_current_usage(), before);
  EXPECT_EQ(fatal.text(), "Fatal Error: insufficient memory\n"
                          "Fatal Error: insufficient memory\n"
                          "Fatal Error: insufficient memory\n");
  // Marked blocks keep their total in 32 bits under a header.
  fatal.clear();
  void* mark = nullptr;
  // All three lie above UINT32_MAX less the header, so they are refused before mem_alloc and
  // neither the mark nor usage moves.
  for (size_t size : {SIZE_MAX, size_t{UINT32_MAX}, size_t{UINT32_MAX} + 1}) {
    EXPECT_EQ(alloc_marked_memory(&mark, size), nullptr) << size;
  }
  EXPECT_EQ(mark, nullptr);
  EXPECT_EQ(mem_current_usage(), before);
  EXPECT_EQ(fatal.text(), "Fatal Error: insufficient memory\n"
                          "Fatal Error: insufficient memory\n"
                          "Fatal Error: insufficient memory\n");
}

TEST(Mem, BlocksAreZeroFilled) {
  auto* p = static_cast<unsigned char*>(mem_alloc(64));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
  mem_free(p, 64);
}

// Copies are terminated, null stays null, and a release gives back what the
// copy took, for whole texts and for a text's first bytes alike.
TEST(Mem, TextCopiesAreTerminatedAndReleasedWhole) {
  const int32_t before = mem_current_usage();
  EXPECT_EQ(mem_copy_text(nullptr), nullptr);
  char* whole = mem_copy_text("dial.htm#scale");
  // The 8-byte copy gets its terminator from the zero fill, and its release of strlen+1 is 9, the
  // same as its request.
  char* part = mem_copy_text("dial.htm#scale", 8);
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(whole, "dial.htm#scale");
  EXPECT_STREQ(part, "dial.htm");
  mem_free_text(whole);
  mem_free_text(part);
  mem_free_text(nullptr);
  EXPECT_EQ(mem_current_usage(), before);
}

struct TraceCase {
  const char* value;
  bool get_lines, max_lines, marked_report;
};

TEST(Mem, TraceModesFromTheEnvironment) {
  const TraceCase cases[] = {
      {nullptr, false, false, false}, {"FULL", true, false, false}, {"full", true, false, false},
      {"F", true, false, false},      {"f", true, false, false},    {"", false, true, false},
      {"t", false, false, true},      {"T", false, false, true},    {"yes", false, false, false},
  };
  // Each case allocates 8 bytes (counted as 16) to match the GET and FREE lines, a large block to
  // set a new high in maximum mode, and empties the default mark to trigger the t report.
  for (const auto& c : cases) {
    MemTrace t(c.value);
    void* p = mem_alloc(8);
    mem_free(p, 8);
    void* big = mem_alloc(100000);
    mem_free(big, 100000);
    free_marked_memories(nullptr);
    const std::string v = c.value ? c.value : "(unset)";
    EXPECT_EQ(trace.find(" GET      16   (CUR USAGE: ") != std::string::npos, c.get_lines) << v << trace;
    EXPECT_EQ(trace.find(" FREE     16   (CUR USAGE: ") != std::string::npos, c.get_lines) << v;
    EXPECT_EQ(trace.find("MAX USAGE:") != std::string::npos, c.max_lines) << v;
    EXPECT_EQ(trace.find("free_marked_memories(NULL)") != std::string::npos, c.marked_report) << v;
  }
}

TEST(Mem, FullTraceNamesTheRecordedSourceOnce) {
  MemTrace t("FULL");
  void* p = mem_alloc_traced(16, "here.cpp", 12);
  // Allocated after the traced call, so its line carries no source, because the first line cleared
  // it.
  void* q = mem_alloc(16);
  // A 16-byte request is whole units, so it gets a spare one and counts 24.
  EXPECT_NE(trace.find(" GET      24   (CUR USAGE: "), std::string::npos);
  EXPECT_NE(trace.find("here.cpp (line: 12)\n"), std::string::npos);
  EXPECT_EQ(trace.find("here.cpp", trace.find("here.cpp") + 1), std::string::npos);
  mem_free_traced(p, 16, "there.cpp", 3);
  mem_free(q, 16);
  EXPECT_NE(trace.find("FREE     24"), std::string::npos);
  EXPECT_NE(trace.find("there.cpp (line: 3)\n"), std::string::npos);
}

TEST(Mem, MaximumModeReportsOnlyNewHighs) {
  MemTrace t("");
  void* a = mem_alloc(1000);
  mem_free(a, 1000);
  const size_t first = trace.size();
  // Usage after releasing a is back where it was, so b reaches the earlier high exactly and the
  // strict comparison prints nothing.
  void* b = mem_alloc(1000);  // same height again: no new line
  mem_free(b, 1000);
  EXPECT_GT(first, 0u);
  EXPECT_EQ(trace.size(), first);
}

TEST(MarkedMemory, FreeOneFreeAllAndUnknownChunk) {
  const int32_t before = mem_current_usage();
  void* mark = nullptr;
  void* a = alloc_marked_memory(&mark, 10);
  void* b = alloc_marked_memory(&mark, 20);
  void* c = alloc_marked_memory(&mark, 30);
  free_marked_memory(&mark, b, 20);
  {
    msg_capture errors(msg_error_hook);
    // b was unlinked by the first release, so the search finds nothing and goes through the error
    // hook.
    free_marked_memory(&mark, b, 20);  // already gone
    EXPECT_EQ(errors.text(), "INTERNAL ERROR: free_marked_memory(): memory chunk not found\n");
  }
  free_marked_memories(&mark);
  EXPECT_EQ(mark, nullptr);
  EXPECT_EQ(mem_current_usage(), before);
  (void)a;
  (void)c;
}

TEST(MarkedMemory, HeadInsideItsOwnChunkIsNotWrittenAfterRelease) {
  const int32_t before = mem_current_usage();
  void* bootstrap = nullptr;
  // own is the payload of an 8-byte chunk on bootstrap's list; storing bootstrap into it makes own
  // a head whose list begins with that very chunk.
  auto** own = static_cast<void**>(alloc_marked_memory(&bootstrap, sizeof(void*)));
  *own = bootstrap;  // the group's list head now lives in its own first block
  // Pushing the 40-byte chunk writes the new head into own, inside the first chunk.
  alloc_marked_memory(own, 40);
  free_marked_memories(own);  // ASan flags any write to the released head
  EXPECT_EQ(mem_current_usage(), before);
}

TEST(GrowArray, GrowsAndShrinksKeepingElements) {
  const int32_t before = mem_current_usage();
  int count = 0;
  // Starting from null with count 0 leaves nothing to copy or release.
  auto* a = static_cast<int*>(grow_array(nullptr, sizeof(int), 4, &count));
  ASSERT_EQ(count, 4);
  for (int i = 0; i < 4; ++i) a[i] = i + 1;
  a = static_cast<int*>(grow_array(a, sizeof(int), 3, &count));
  EXPECT_EQ(count, 7);
  EXPECT_EQ(a[3], 4);
  // The new slots come from the zero-filled block.
  EXPECT_EQ(a[6], 0);
  EXPECT_EQ(grow_array(a, sizeof(int), 0, &count), a);
  a = static_cast<int*>(grow_array(a, sizeof(int), -5, &count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[1], 2);
  // The two ints were last requested as 8 bytes, so 8 is the size to give back.
  mem_free(a, count * sizeof(int));
  EXPECT_EQ(mem_current_usage(), before);

  void* mark = nullptr;
  count = 0;
  auto* m = static_cast<int*>(grow_marked_array(&mark, nullptr, sizeof(int), 2, &count));
  m[1] = 9;
  // grow releases the old chunk from the mark, so the group release afterward finds only the newer
  // chunk.
  m = static_cast<int*>(grow_marked_array(&mark, m, sizeof(int), 2, &count));
  EXPECT_EQ(m[1], 9);
  free_marked_memories(&mark);
  EXPECT_EQ(mem_current_usage(), before);
}

}  // namespace
