// Calls from other processes: each number's layout against its row, blocks
// written byte for byte as a peer writes them (either byte order), replies,
// gatherings per caller, hostile blocks, and the input events peers trade.
#include "channels/comm/remote_ar.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "actions/data_sets.h"
#include "actions/core/actions_install.h"
#include "actions/core/dispatch.h"
#include "actions/core/hook_texts_test_support.h"
#include "channels/comm/actions_service.h"
#include "channels/comm/ar_forward.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/comm_peer_test_support.h"
#include "channels/comm/comm_setup.h"
#include "channels/comm/net_config.h"
#include "channels/comm/net_layer.h"
#include "channels/comm/remote_send.h"
#include "display/frames/frames.h"
#include "display/model/lookup.h"
#include "display/classes/plot/plot_routines_test_support.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/test_panel_test_support.h"
#include "display/update/redraw.h"
#include "kernel/main/runtime_flags.h"
#include "support/data_set/data_set.h"
#include "support/osi/temp_dir_test_support.h"

namespace {

// ---- A call block as a peer writes it ---------------------------------------------

struct block {
  // The whole block as a peer sends it, zero wherever no field is written.
  uint8_t b[AR_CALL_BLOCK_SIZE] = {};
  // The byte count the dispatch is told arrived; only() lowers it to test short bodies.
  int received = AR_CALL_BLOCK_SIZE;
  // Number at offset 0 and request id at offset 4, in this host's byte order; 77 when a test does
  // not care.
  block(int number, uint32_t request = 77) {
    put32(0, number);
    memcpy(b + 4, &request, 4);
  }
  // Each setter writes in host order, as a peer of the same byte order would, and returns the
  // block for chaining.
  block& put32(int at, int32_t v) {
    memcpy(b + at, &v, 4);
    return *this;
  }
  block& putf(int at, float v) {
    memcpy(b + at, &v, 4);
    return *this;
  }
  block& put16(int at, int16_t v) {
    memcpy(b + at, &v, 2);
    return *this;
  }
  block& put8(int at, uint8_t v) {
    b[at] = v;
    return *this;
  }
  // Copies the terminating zero too, so the text ends where a peer's would.
  block& text(int at, const char* t) {
    memcpy(b + at, t, strlen(t) + 1);
    return *this;
  }
  block& lu(const char* t) { return text(AR_BLOCK_LU, t); }
  block& name(const char* t) { return text(AR_BLOCK_NAME, t); }
  block& fill(int at, int n, uint8_t v) {
    memset(b + at, v, static_cast<size_t>(n));
    return *this;
  }
  // Fields in a big-endian peer's order.
  block& be32(int at, uint32_t v) {
    // Most significant byte first: 90 becomes 00 00 00 5A.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    return *this;
  }
  block& be16(int at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
    return *this;
  }
  block& bef(int at, float v) {
    uint32_t u;
    memcpy(&u, &v, 4);
    return be32(at, u);
  }
  // Keeps only the first bytes as received and zeroes the rest, so a field past them reads zero
  // rather than the values written earlier.
  block& only(int bytes) {
    received = bytes;
    memset(b + bytes, 0, static_cast<size_t>(AR_CALL_BLOCK_SIZE - bytes));
    return *this;
  }
};

// ---- Recorders in place of the routines ---------------------------------------

std::vector<std::string> calls;
// Each reply block the sink was given, whole.
std::vector<std::vector<uint8_t>> replies;
std::vector<uint8_t> whole_buffer;  // the data of the last Channel_Put_Whole_Buffer

// Renders one argument as a recorded call shows it: texts quoted, a null pointer as null, integers
// in decimal, floats by %g, indices as [a,b], any other pointer as ptr.
std::string value_text(const ar_arg& a, const ar_value& v) {
  char buf[64];
  switch (a.type) {
    case ar_type::text: return v.text ? std::string("\"") + v.text + "\"" : "null";
    case ar_type::i32:
    case ar_type::i16:
    case ar_type::u8: return std::to_string(v.i);
    case ar_type::f32:
      snprintf(buf, sizeof buf, "%g", static_cast<double>(v.f));
      return buf;
    case ar_type::indices: {
      auto* ind = static_cast<const ar_indices*>(v.data);
      std::string s = "[";
      for (int i = 0; ind && i < ind->count; ++i) s += (i ? "," : "") + std::to_string(ind->index[i]);
      return s + "]";
    }
    default: return v.data ? "ptr" : "null";
  }
}

// Stands in for every routine: appends "Name(args)" to calls, with " local" when the call did not
// come from a peer.
intptr_t record(const ar_row& row, ar_value* args, bool from_peer) {
  std::string s = std::string(row.name) + "(";
  for (int i = 0; i < ar_arg_count(row); ++i) s += (i ? ", " : "") + value_text(row.args[i], args[i]);
  s += from_peer ? ")" : ") local";
  calls.push_back(s);
  // Keeps the bytes of the whole-buffer put, data in slot 3 and count in slot 4, for the gathering
  // test.
  if (row.id == AR_Channel_Put_Whole_Buffer && args[3].data && args[4].i > 0) {
    const auto* bytes = static_cast<const uint8_t*>(args[3].data);
    whole_buffer.assign(bytes, bytes + args[4].i);
  }
  // Outputs get known values, results a recognisable one.
  for (int i = 0; i < ar_arg_count(row); ++i) {
    switch (row.args[i].type) {
      // Output values depend on the argument's position, so a reply shows which output landed
      // where: a float at position 1 reads 2.5, at position 4 reads 5.5.
      case ar_type::out_f32: *static_cast<float*>(args[i].out) = 1.5f + static_cast<float>(i); break;
      case ar_type::out_i32: *static_cast<int32_t*>(args[i].out) = 10 + i; break;
      // Truncated to the output's declared size.
      case ar_type::out_text: snprintf(static_cast<char*>(args[i].out), static_cast<size_t>(row.args[i].size), "cm"); break;
      default: break;
    }
  }
  // A text result reads "blue", any other 42, both easy to spot in a reply.
  if (row.result == ar_result::text) return ar_text("blue");
  return 42;
}

// The real rows and layouts, with record in place of the routines.
const kx_actions_service recorder = {KX_all_ar_rows, KX_all_ar_layouts, record};

// Copies a full reply block, so tests can read any offset.
void sink(int, const uint8_t* reply) { replies.emplace_back(reply, reply + AR_REPLY_BLOCK_SIZE); }

// memcpy rather than a cast, since the offset need not be aligned.
int32_t reply32(const std::vector<uint8_t>& r, int at) {
  int32_t v;
  memcpy(&v, r.data() + at, 4);
  return v;
}
float replyf(const std::vector<uint8_t>& r, int at) {
  float v;
  memcpy(&v, r.data() + at, 4);
  return v;
}

class RemoteCalls : public ::testing::Test {
 protected:
  // The previous service is saved and restored in TearDown; remote state and the network config
  // are reset so no gathering or report count leaks between tests.
  void SetUp() override {
    saved_ = kx_actions;
    kx_actions = &recorder;
    calls.clear();
    replies.clear();
    whole_buffer.clear();
    KX_remote_reset_for_tests();
    KX_remote_set_reply_sink(sink);
    ncfg_reset();
  }
  void TearDown() override {
    kx_actions = saved_;
    KX_remote_set_reply_sink(nullptr);
    KX_remote_reset_for_tests();
  }
  // The block as a peer (nickname source) sent it.
  void from(int source, const block& k) { KX_dispatch_ar_call(k.b, k.received, true, source); }
  void from_peer(const block& k) { from(2, k); }
  // Captures what the error hook prints for the test's checks.
  hook_texts hooks;
  const kx_actions_service* saved_ = nullptr;
};

// ---- The layouts against the rows ---------------------------------------------------

TEST_F(RemoteCalls, EveryNumberOfARowHasALayoutForThatRow) {
  // Every nonzero number a row lists must have a layout with the same row id; a selector below
  // zero accepts any layout selector.
  for (const ar_row& row : KX_ar_table) {
    for (const ar_number& n : row.numbers) {
      if (n.number == 0) continue;
      bool found = false;
      for (size_t i = 0; i < KX_ar_layout_count; ++i) {
        const ar_layout& l = KX_ar_layouts[i];
        if (l.number == n.number && l.id == row.id && (n.selector < 0 || l.selector == n.selector)) found = true;
      }
      EXPECT_TRUE(found) << row.name << " number " << n.number;
    }
  }
}

TEST_F(RemoteCalls, EveryFieldLiesInsideItsBlock) {
  for (size_t i = 0; i < KX_ar_layout_count; ++i) {
    const ar_layout& l = KX_ar_layouts[i];
    for (const ar_wire_arg& a : l.args) {
      if (a.kind == ar_wire::none || a.kind == ar_wire::constant) continue;
      // Reply fields must end before the status word; call fields inside the call block.
      const int limit = a.kind == ar_wire::reply || a.kind == ar_wire::reply_float ? AR_REPLY_STATUS : AR_CALL_BLOCK_SIZE;
      EXPECT_LE(a.offset + a.width, limit) << "number " << l.number;
    }
  }
}

// ---- Decoding, by number --------------------------------------------------------------

TEST_F(RemoteCalls, BlocksBecomeTheRowsArguments) {
  struct each {
    const char* what;
    block k;
    const char* expected;
  };
  // Offsets 520 onward are the number's own fields; the expected text shows conversions such as
  // 16.9 becoming 16, the path and extension dropped from a frame name, and constants a layout
  // inserts, as the 0 in the tickmark call.
  each cases[] = {
      {"names", block(4).lu("MAIN").name("air_spd_dl1"), "Hide_Object(\"MAIN\", \"air_spd_dl1\")"},
      {"a float word", block(24).lu("MAIN").name("dl").putf(520, 45.5f), "Drive_Dial(\"MAIN\", \"dl\", 45.5)"},
      {"a 16-bit angle", block(11).lu("crt").name("MAIN").put16(520, -90), "Rotate_Frame(\"crt\", \"MAIN\", -90)"},
      {"a word after a gap", block(81).lu("F").name("ld").putf(524, 2), "Drive_LD_Y_Range(\"F\", \"ld\", 2)"},
      {"base names", block(40).lu("crt").name("dir\\sub\\MAIN.frm").put32(520, 2).put32(524, 1),
       "Get_Frame(\"crt\", \"MAIN\", 2, 1)"},
      {"constants", block(92).lu("F").name("p").put32(520, 1).putf(524, 3).putf(528, 4),
       "Set_Plot_Tickmarks(\"F\", \"p\", 1, 0, 4, 3)"},
      {"the empty text", block(131).putf(520, 16.9f), "Set_Iteration_Msecs(\"\", 16)"},
      {"a selector byte", block(116).lu("F").name("c").putf(520, 5).put8(568, 1),
       "Drive_Circle_Radius(\"F\", \"c\", 5)"},
      {"a selector word", block(158).put32(520, 3).put32(524, 0), "Hide_Layer(3)"},
      {"a float selector", block(50).name("ls").put16(520, 7).putf(524, 1.0f), "Add_Linestyle(\"ls\", 7)"},
      {"and the other", block(50).name("ls").put16(520, 7).putf(524, 2.5f), "Add_Linestylethick(\"ls\", 7, 2.5)"},
      {"a signed byte", block(86).lu("F").name("o").put32(520, 1).put8(1052, 0xFF).putf(1040, 2),
       "Set_Plug_Connection(\"F\", \"o\", 1, -1, 2, 0, 0)"},
      {"two indices last first", block(71).lu("F").name("o").put32(520, 0).text(528, "Engine").text(784, "rpm")
                                     .put32(1040, 5).put32(1044, 3).put32(1048, -1).put32(1052, 9),
       "Connect_Plug(\"F\", \"o\", 0, \"Engine\", \"rpm\", [3,5], 9)"},
      {"one index", block(71).lu("F").name("o").text(528, "E").text(784, "m").put32(1040, 4),
       "Connect_Plug(\"F\", \"o\", 0, \"E\", \"m\", [4], 0)"},
      {"indices in order", block(248).lu("F").name("o").put32(520, 2).text(528, "E").text(784, "m").put32(1040, 1)
                               .put32(1044, 2),
       "Connect_Plug2(\"F\", \"o\", 2, \"E\", \"m\", 1, 2)"},
      {"a text field", block(14).name("F.o").text(528, "dots"), "Set_Texture(\"F.o\", \"dots\")"},
      {"collections", block(69).lu("set").text(520, "F").text(776, "o"), "Add_To_Collection(\"set\", \"F\", \"o\")"},
      {"plot y values", block(90).lu("F").name("p").put16(520, 1).put16(524, 18).put8(528, 1).put32(532, 11),
       "Drive_Plot_Add_Data(\"F\", \"p\", 1, 18, null, ptr, null)"},
      {"plot x and y", block(90).lu("F").name("p").put16(520, 1).put16(524, 9).put8(528, 7).put32(532, 12),
       "Drive_Plot_Add_Data(\"F\", \"p\", 1, 9, ptr, ptr, null)"},
      {"plot y and colours replaced", block(90).lu("F").name("p").put16(520, 2).put16(524, 1).put16(530, -4)
                                          .put32(532, 13),
       "Drive_Plot_Modify_Data(\"F\", \"p\", 2, 1, -4, null, ptr, ptr)"},
      {"plot points whole", block(90).lu("F").name("p").put16(520, 1).put16(524, 6).put16(530, 3).put32(532, 14),
       "Drive_Plot_Modify_Data(\"F\", \"p\", 1, 6, 3, ptr, ptr, ptr)"},
      {"data-set y values", block(180).put32(8, 5).put32(12, 3).put32(16, 0x102),
       "Drive_Data_Set_Add_Data(5, 3, null, ptr, null)"},
      {"data-set points replaced", block(180).put32(8, 5).put32(12, 142).put32(16, 0x205).put32(20, 7),
       "Drive_Data_Set_Modify_Data(5, 142, 7, ptr, null, ptr)"},
  };
  // Each case must give exactly one call; the errors text explains a failure.
  for (each& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    from_peer(c.k);
    ASSERT_EQ(calls.size(), 1u) << hook_texts::errors();
    EXPECT_EQ(calls[0], c.expected);
  }
  // None of the cases is refused.
  EXPECT_EQ(hook_texts::errors(), "");
}

TEST_F(RemoteCalls, NumbersWithoutBehaviourDoNothing) {
  // Numbers without a layout, including zero, negative and beyond the table, run nothing and send
  // no reply.
  for (int n : {0, 12, 29, 35, 36, 46, 266, 300, -5}) {
    from_peer(block(n).lu("MAIN").name("x"));
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(replies.empty());
}

TEST_F(RemoteCalls, AShortBodyLeavesTheRestZero) {
  // With 40 bytes received, the NAME field lies past them and reads as the empty text.
  block k = block(4).lu("MAIN");
  k.only(40);
  from_peer(k);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "Hide_Object(\"MAIN\", \"\")");
}

// ---- Replies ------------------------------------------------------------------------------

TEST_F(RemoteCalls, RepliesCarryTheRequestIdAndTheAnswer) {
  // The request id comes back at offset 0 and the integer result, 42, at 4.
  from_peer(block(208, 0xABCD1234).name("panel"));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(reply32(replies[0], 0)), 0xABCD1234u);
  EXPECT_EQ(reply32(replies[0], 4), 42);

  replies.clear();
  // Number 37's float outputs sit at positions 1 and 4 of its row, hence 2.5 at offset 4 and 5.5
  // at 16.
  from_peer(block(37, 5).lu("crt"));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replyf(replies[0], 4), 2.5f);
  EXPECT_EQ(replyf(replies[0], 16), 5.5f);

  replies.clear();
  // A text result is copied into the reply from offset 4.
  from_peer(block(42, 6).name("F.o"));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(replies[0].data() + 4), "blue");

  replies.clear();
  // Number 38 carries the result in the status word.
  from_peer(block(38, 7).name("x"));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(reply32(replies[0], AR_REPLY_STATUS), 1);

  replies.clear();
  // The integer output at position 3 is 13, sent back as the float 13.0.
  from_peer(block(167, 8).lu("F").name("p").put32(520, 1));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replyf(replies[0], 4), 13.0f) << "the integer type goes back as a float";

  replies.clear();
  // The text output "cm" at offset 4 and the float output of position 2, 3.5, at 20.
  from_peer(block(181, 9).lu("crt"));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(replies[0].data() + 4), "cm");
  EXPECT_EQ(replyf(replies[0], 20), 3.5f);
}

TEST_F(RemoteCalls, OwnCallsAndForwardedOnesGetNoReply) {
  const block k = block(208).name("panel");
  // A call of this process (source 255, not from a peer) still runs but gets no reply block.
  KX_dispatch_ar_call(k.b, k.received, false, 255);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_TRUE(replies.empty());
}

TEST_F(RemoteCalls, ChannelMemberAddressesGoBackAsOneOrZero) {
  // The routine returns 42, a nonzero address, which the reply reduces to 1.
  from_peer(block(123).text(520, "Engine").text(776, "rpm").put32(1032, 0).put32(1036, -1).put32(1040, -1).put16(1044, 0));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(reply32(replies[0], 4), 1);
}

TEST_F(RemoteCalls, ChannelReadsTakeTheReplyAreaAsTheirCapacity) {
  // 100 bytes of floats hold 25: the routine is told 25, not the count.
  from_peer(block(88).text(520, "Engine").text(776, "rpm").put32(1036, -1).put32(1040, -1).put32(1044, 20)
                .put32(1048, 3).put16(1054, 0));
  ASSERT_EQ(calls.size(), 1u) << hook_texts::errors();
  EXPECT_NE(calls[0].find(", 20, 3, ptr, 25, 0)"), std::string::npos) << calls[0];
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(reply32(replies[0], AR_REPLY_STATUS), 42);

  calls.clear();
  // 26 floats need 104 bytes, more than the 100-byte reply area, so the call is refused before any
  // routine runs.
  from_peer(block(88).text(520, "Engine").text(776, "rpm").put32(1036, -1).put32(1040, -1).put32(1044, 26)
                .put32(1048, 3));
  EXPECT_TRUE(calls.empty()) << "26 floats do not fit the reply";
  EXPECT_NE(hook_texts::errors().find("does not fit the data field"), std::string::npos);

  calls.clear();
  // A put (87) reads its floats from the call block, where 104 bytes fit, so 26 is accepted and
  // passed as its own capacity.
  block put = block(87).text(520, "Engine").text(776, "rpm").put32(1036, -1).put32(1040, -1).put32(1044, 26)
                  .put16(1048, 3).put32(1052, 2);
  from_peer(put);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find(", 26, 3, ptr, 26, 2)"), std::string::npos) << "104 bytes hold 26 floats: " << calls[0];
}

// ---- Gatherings ------------------------------------------------------------------------------

TEST_F(RemoteCalls, ChannelDataIsGatheredPerCaller) {
  // The channel at 520 and the LOCAL copy's frame and object in LU and
  // NAME, as for numbers 87, 88 and 123.
  auto piece = [](const char* channel, int total, int first) {
    // Each piece carries 100 data bytes at 1056 and the buffer's total at 1044.
    block k = block(215).lu("Wing").name("gauge").text(520, channel).put32(1044, total);
    for (int i = 0; i < 100; ++i) k.put8(1056 + i, static_cast<uint8_t>(first + i));
    return k;
  };
  // Pieces from peers 2 and 3 interleave; each caller's gathering is kept apart.
  from(2, piece("Engine", 250, 0));
  from(3, piece("Cabin", 150, 100));
  from(2, piece("Engine", 250, 100));
  EXPECT_TRUE(calls.empty());
  // Cabin's second piece completes its 150 bytes: 100 from the first piece and the first 50 of
  // this one.
  from(3, piece("Cabin", 150, 200));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "Channel_Put_Whole_Buffer(\"Cabin\", \"Wing\", \"gauge\", ptr, 150)");
  std::vector<uint8_t> want;
  // 100..199 from the first piece, then 200..249 from the second.
  for (int i = 0; i < 150; ++i) want.push_back(static_cast<uint8_t>(i < 100 ? 100 + i : 200 + i - 100));
  EXPECT_EQ(whole_buffer, want);
  // Engine's third piece brings 100 + 100 + 50 = 250 bytes.
  from(2, piece("Engine", 250, 200));
  ASSERT_EQ(calls.size(), 2u) << "three messages of 100, 100 and 50 bytes";
  EXPECT_EQ(calls[1], "Channel_Put_Whole_Buffer(\"Engine\", \"Wing\", \"gauge\", ptr, 250)");
  want.clear();
  for (int i = 0; i < 250; ++i) want.push_back(static_cast<uint8_t>(i));
  EXPECT_EQ(whole_buffer, want) << "the pieces in order, the last one cut to the 50 bytes still expected";
}

TEST_F(RemoteCalls, PalettesAreGatheredPerCallerAndChangesRestartThem) {
  // Number 243: 10 at 520, the palette's colour count at 524 and one 4-byte colour at 528; a
  // caller's colours are gathered until the count is reached.
  auto colour = [](int n, uint8_t v) { return block(243).put32(520, 10).put32(524, n).fill(528, 4, v); };
  from(2, colour(3, 1));
  from(3, colour(2, 5));
  from(2, colour(3, 2));
  from(3, colour(2, 6));
  // Caller 3 needed two pieces and finished; caller 2, needing three, has sent two.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "Modify_Palette(ptr, 10, 2)");
  // A different count restarts caller 2's gathering with this piece as the first of four.
  from(2, colour(4, 3));  // the count changes midway
  EXPECT_NE(hook_texts::errors().find("starts again"), std::string::npos);
  from(2, colour(4, 3));
  from(2, colour(4, 3));
  EXPECT_EQ(calls.size(), 1u);
  // The fourth piece of the new count completes it.
  from(2, colour(4, 3));
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(RemoteCalls, GatheredTextsAreThoseOfTheirCaller) {
  // 183 starts a text and 184 appends to it; 185 and 186 use the text gathered from their own
  // caller.
  from(2, block(183).text(532, "Hello, "));
  from(3, block(183).text(532, "other"));
  from(2, block(184).text(532, "world"));
  from(2, block(185).lu("F").name("tf").put32(520, 0).put32(524, 3));
  from(3, block(186).lu("F").name("tf").put32(520, 1));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "TF_Replace_Text(\"F\", \"tf\", 0, 3, \"Hello, world\")");
  EXPECT_EQ(calls[1], "TF_Insert_Text(\"F\", \"tf\", 1, \"other\")");
}

TEST_F(RemoteCalls, ALongTextAttributeGoesBackInPieces) {
  // Number 189 sends a text attribute in pieces: the byte at 4 is 0 while more follows and 1 on
  // the last, and the text starts at 5.
  from_peer(block(189, 31).lu("F").name("tf").put32(520, 27));
  // "blue" is one piece, then the end.
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0][4], 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(replies[0].data() + 5), "blue");
  EXPECT_EQ(replies[1][4], 1);
  EXPECT_EQ(reply32(replies[1], 0), 31);
}

// ---- Hostile blocks ------------------------------------------------------------------------

TEST_F(RemoteCalls, HostileBlocksAreDroppedWithAMessage) {
  struct each {
    const char* what;
    block k;
  };
  // Each block breaks a limit on texts, floats, counts or bytes received, and each must be refused
  // with a message naming the AR class.
  each cases[] = {
      {"an unterminated name", block(4).fill(AR_BLOCK_LU, 256, 'a')},
      {"an unterminated text field", block(14).name("o").fill(528, 256, 'b')},
      {"an unterminated gathered piece", block(183).fill(532, AR_CALL_BLOCK_SIZE - 532, 'c')},
      {"a NaN angle", block(131).putf(520, NAN)},
      {"a huge float for an integer", block(116).putf(520, 3e9f).put8(568, 15)},
      {"a GDI length past the block", block(153).put16(520, 700)},
      {"a GDI length past the bytes received", block(153).put16(520, 100).only(560)},
      {"plot points past the arrays", block(90).put8(528, 1).put32(532, 14).put16(524, 7)},
      {"negative plot points", block(90).put8(528, 1).put32(532, 11).put16(524, -1)},
      {"transform values past the block", block(115).put8(520, 100).fill(521, 100, 5)},
      {"a negative transform count", block(115).put8(520, 0x80)},
      {"polygon vertices past the block", block(117).put8(616, 23).put16(612, 10).put16(614, 100)},
      {"a negative vertex index", block(117).put8(616, 24).put16(612, -3).put16(614, 1)},
      {"plot y values past their array", block(90).put8(528, 1).put32(532, 11).put16(524, 19)},
      {"plot x and y past their arrays", block(90).put8(528, 0).put32(532, 12).put16(524, 10)},
      {"plot points past the bytes received", block(90).put8(528, 1).put32(532, 13).put16(524, 9).only(600)},
      {"data-set points past the block", block(180).put32(12, 200).put32(16, 0x107)},
      {"data-set points one past the block", block(180).put32(12, 285).put32(16, 0x102)},
      {"data-set points beyond any block", block(180).put32(12, 0x40000000).put32(16, 0x101)},
      {"data-set y values past the block after x", block(180).put32(12, 150).put32(16, 0x303)},
      {"a negative data-set point count", block(180).put32(12, -2).put32(16, 0x101)},
      {"data-set points past the bytes received", block(180).put32(12, 20).put32(16, 0x101).only(40)},
      {"a negative channel total", block(215).put32(1044, -5)},
      {"a huge channel total", block(215).put32(1044, 0x7FFFFFFF)},
      {"a channel piece past the bytes received", block(215).put32(1044, 80).only(1100)},
      {"a palette count too large", block(243).put32(524, 100000)},
      {"a negative palette count", block(243).put32(524, -1)},
      {"a put count past its field", block(87).put32(1036, -1).put32(1040, -1).put32(1044, 14).put16(1048, 4)},
      {"a put count past the bytes received", block(87).put32(1036, -1).put32(1040, -1).put32(1044, 4)
                                                   .put16(1048, 3).only(1060)},
      {"a negative put count", block(87).put32(1036, -1).put32(1040, -1).put32(1044, -1).put16(1048, 3)},
      {"a get count past the reply", block(88).put32(1036, -1).put32(1040, -1).put32(1044, 101).put32(1048, 0)},
      {"index slots with a gap", block(123).put32(1036, -1).put32(1040, 4)},
      {"a geographic NaN", block(265).putf(520, NAN)},
  };
  for (each& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    replies.clear();
    hook_texts::errors().clear();
    // Clears the per-peer report state, so this refusal is printed rather than counted.
    comm_end_peer_reports();  // each case's refusal is the peer's first
    from_peer(c.k);
    // calls[0] in the message shows what ran when a case was not refused.
    EXPECT_TRUE(calls.empty()) << calls[0];
    EXPECT_TRUE(replies.empty());
    EXPECT_NE(hook_texts::errors().find("Run error : AR class"), std::string::npos) << hook_texts::errors();
  }
}

// A peer that sends refused calls again and again is told of once, and
// the rest counted, whatever each refusal's reason.
TEST_F(RemoteCalls, APeersRefusedCallsAreSaidOnceAndThenCounted) {
  // A fixed clock keeps all 1000 refusals inside one reporting window.
  netl_set_clock_for_tests([]() -> int64_t { return 5000; });  // a slow machine's loop stays within the second
  for (int i = 0; i < 1000; ++i) from_peer(i % 2 ? block(90).put8(528, 1).put32(532, 11).put16(524, -1)
                                                 : block(265).putf(520, NAN));
  from(3, block(265).putf(520, NAN));
  EXPECT_TRUE(calls.empty());
  const std::string first = hook_texts::errors();
  // Two lines: the first refusal from peer 2 and the first from peer 3.
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 2) << first;
  EXPECT_EQ(first.find("Run error : AR class 265 from "), 0u) << first;
  EXPECT_NE(first.find("\nRun error : AR class 265 from "), std::string::npos) << "another peer is told of apart";
  hook_texts::errors().clear();
  comm_end_peer_reports();
  netl_set_clock_for_tests(nullptr);
  // Ending the reports prints one summary for the 999 refusals of peer 2 that were counted, not
  // printed.
  EXPECT_EQ(hook_texts::errors(), std::string("Run error : AR calls dropped (999 more from ") + ncfg_shown_name(2) + ")\n");
}

TEST_F(RemoteCalls, AGatheredTextHasALimit) {
  // 110 pieces of 600 bytes come to 66000, past the 65536 limit.
  block piece = block(184).fill(532, 600, 'x');
  for (int i = 0; i < 110; ++i) from_peer(piece);
  EXPECT_NE(hook_texts::errors().find("would exceed 65536"), std::string::npos);
  from_peer(block(186).lu("F").name("tf"));
  ASSERT_EQ(calls.size(), 1u);
  // The gathered text is cut at the limit; 40 bytes cover the call's name, names and quotes.
  EXPECT_LE(calls[0].size(), 65536u + 40u);
}

TEST_F(RemoteCalls, ShortCallsAndCallsFromNoProcessAreRefused) {
  uint8_t four[4] = {4, 0, 0, 0};
  // Four bytes hold no more than the number, so the call is refused and 0 returned.
  EXPECT_EQ(KX_recv_ar_call(2, nullptr, four, 4), 0);
  EXPECT_NE(hook_texts::errors().find("too short"), std::string::npos);
  block k = block(4).lu("MAIN").name("o");
  // Only 100 bytes are given, but the sender's nickname is checked and refused.
  EXPECT_EQ(KX_recv_ar_call(7, nullptr, k.b, 100), 0) << "no process of the network file is 7";
  EXPECT_NE(hook_texts::errors().find("unknown process"), std::string::npos);
  EXPECT_TRUE(calls.empty());
}

// ---- Byte order ----------------------------------------------------------------------------------

// Every layout, swapped into the other order by its sender and back by its
// receiver, comes back unchanged: the two sides read the same fields.
TEST_F(RemoteCalls, SwappingThereAndBackRestoresEveryLayout) {
  // A fixed seed keeps the blocks the same on every run.
  std::mt19937 random(7);
  for (size_t i = 0; i < KX_ar_layout_count; ++i) {
    const ar_layout& l = KX_ar_layouts[i];
    for (int round = 0; round < 4; ++round) {
      block k(l.number);
      for (int at = 8; at < AR_CALL_BLOCK_SIZE; ++at) k.b[at] = static_cast<uint8_t>(random() % 7);
      // Putting the layout's selector in its choice byte makes the swap use this layout.
      if (l.selector >= 0 && l.choice_field.kind == ar_wire::byte) k.b[l.choice_field.offset] = static_cast<uint8_t>(l.selector);
      block original = k;
      // The two swaps must cancel for every layout, so both sides agree on each field's width and
      // offset.
      swap_ar_call_message(255, k.b, AR_CALL_BLOCK_SIZE);  // as this process sends it
      swap_ar_call_message(3, k.b, AR_CALL_BLOCK_SIZE);    // as a peer receives it
      ASSERT_EQ(memcmp(k.b, original.b, AR_CALL_BLOCK_SIZE), 0) << "number " << l.number;
    }
  }
}

// A big-endian peer's call, written byte for byte in its order.
TEST_F(RemoteCalls, ABigEndianPeersFieldsArriveInTheirWidths) {
  block k(11);
  const uint8_t be_number[4] = {0, 0, 0, 11};
  memcpy(k.b, be_number, 4);
  k.lu("crt").name("MAIN");
  // -90 is 0xFFA6 in 16 bits.
  k.b[520] = 0xFF;  // -90 as a big-endian 16-bit value
  k.b[521] = 0xA6;
  // Only a 16-bit swap leaves this byte out of the value; a 32-bit one would pull it in.
  k.b[522] = 0x12;  // a neighbour that a 32-bit swap would pull in
  // The swap for a message from peer 2 turns the big-endian fields into this host's order before
  // dispatch.
  swap_ar_call_message(2, k.b, AR_CALL_BLOCK_SIZE);
  from_peer(k);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "Rotate_Frame(\"crt\", \"MAIN\", -90)");

  calls.clear();
  block dial(0);
  const uint8_t be24[4] = {0, 0, 0, 24}, be_value[4] = {0x42, 0x34, 0, 0};  // 45.0f
  memcpy(dial.b, be24, 4);
  dial.lu("MAIN").name("dl");
  memcpy(dial.b + 520, be_value, 4);
  swap_ar_call_message(2, dial.b, AR_CALL_BLOCK_SIZE);
  from_peer(dial);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "Drive_Dial(\"MAIN\", \"dl\", 45)");
}

TEST_F(RemoteCalls, SwapsStayInsideTheBody) {
  // A polygon call whose count reaches past a 620-byte body: nothing past
  // the body moves.
  std::vector<uint8_t> body(700, 0xEE);
  // The count at 614 is 200 vertices, far past a 620-byte body.
  block k = block(117).put8(616, 23).put16(612, 0).put16(614, 200);
  memcpy(body.data(), k.b, 620);
  // Swapping with the body's own length of 620 must leave the 0xEE bytes beyond it alone.
  swap_ar_call_message(255, body.data(), 620);
  for (size_t at = 620; at < body.size(); ++at) ASSERT_EQ(body[at], 0xEE) << at;
}

TEST_F(RemoteCalls, RepliesAreSwappedByTheCallTheyAnswer) {
  // This process sent call 37 to peer 3 with request 9, then call 4 with 10.
  block a = block(37, 9).lu("crt");
  block b = block(4, 10).lu("F");
  // Sending records each call's layout by its request id, so a reply can be swapped by the call it
  // answers.
  KX_send_ar_call(a.b, 3);
  KX_send_ar_call(b.b, 3);
  uint8_t reply[AR_REPLY_BLOCK_SIZE] = {};
  const uint8_t be9[4] = {0, 0, 0, 9}, be_one[4] = {0x3F, 0x80, 0, 0};
  memcpy(reply, be9, 4);
  // 1.0f in big-endian order, at the offset of 37's output at position 4.
  memcpy(reply + 16, be_one, 4);
  swap_ar_reply_message(3, reply, AR_REPLY_BLOCK_SIZE);
  EXPECT_EQ(reply32(std::vector<uint8_t>(reply, reply + AR_REPLY_BLOCK_SIZE), 0), 9);
  // The reply is matched by request 9 to call 37, whose layout marks offset 16 as a float.
  EXPECT_EQ(replyf(std::vector<uint8_t>(reply, reply + AR_REPLY_BLOCK_SIZE), 16), 1.0f)
      << "the fourth output of 37, though call 4 was sent last";
}

TEST_F(RemoteCalls, EventsSwapTwiceToThemselves) {
  uint8_t e[AR_EVENT_BLOCK_SIZE];
  std::mt19937 random(3);
  // Each code selects an event form; random bytes fill every field.
  for (int32_t code : {100006, 100023, 100029, 100034, 100001}) {
    for (uint8_t& x : e) x = static_cast<uint8_t>(random());
    memcpy(e, &code, 4);
    uint8_t original[AR_EVENT_BLOCK_SIZE];
    memcpy(original, e, sizeof e);
    swap_event_message(255, e, sizeof e);
    swap_event_message(2, e, sizeof e);
    EXPECT_EQ(memcmp(e, original, sizeof e), 0) << code;
  }
}

// ---- Calls sent to a peer -------------------------------------------------------------

TEST_F(RemoteCalls, ForwardedCallsWithValuesArePackedWhereAPeerReadsThem) {
  // Index counts of one, two and three with their values, passed by address.
  ar_indices one{1, {4}}, two{2, {3, 5}}, three{3, {1, 2, 3}};
  auto plug = [](ar_indices* indices) {
    return std::vector<ar_value>{{.text = "F"}, {.text = "o"}, {.i = 3}, {.text = "Engine"}, {.text = "rpm"},
                                 {.data = indices}, {.i = 9}};
  };
  auto plug_n = [](std::initializer_list<int32_t> indices) {
    std::vector<ar_value> v{{.text = "F"}, {.text = "o"}, {.i = 2}, {.text = "E"}, {.text = "m"}};
    for (int32_t i : indices) v.push_back({.i = i});
    return v;
  };
  auto levels = [] {
    return std::vector<ar_value>{{.text = "crt"}, {.f = 1.5f}, {.f = -2.25f}, {.i = 1}, {.i = 4}, {.i = 2}};
  };
  auto plug_block = [](int number, const char* channel, const char* member, int32_t value) {
    return block(number).lu("F").name("o").put32(520, value).text(528, channel).text(784, member);
  };
  struct each {
    const char* what;
    ar_id id;
    int number;
    std::vector<ar_value> args;
    block expected;
  } cases[] = {
      {"one index in slot 0, the others 0", AR_Connect_Plug, 71, plug(&one),
       plug_block(71, "Engine", "rpm", 3).put32(1040, 4).put32(1052, 9)},
      {"two indices last first, -1 behind", AR_Connect_Plug, 71, plug(&two),
       plug_block(71, "Engine", "rpm", 3).put32(1040, 5).put32(1044, 3).put32(1048, -1).put32(1052, 9)},
      {"three indices last first", AR_Connect_Plug, 71, plug(&three),
       plug_block(71, "Engine", "rpm", 3).put32(1040, 3).put32(1044, 2).put32(1048, 1).put32(1052, 9)},
      {"one index in order", AR_Connect_Plug1, 247, plug_n({7}), plug_block(247, "E", "m", 2).put32(1040, 7)},
      {"two indices in order", AR_Connect_Plug2, 248, plug_n({1, 2}),
       plug_block(248, "E", "m", 2).put32(1040, 1).put32(1044, 2)},
      {"three indices in order", AR_Connect_Plug3, 249, plug_n({1, 2, 3}),
       plug_block(249, "E", "m", 2).put32(1040, 1).put32(1044, 2).put32(1048, 3)},
      {"a move of levels", AR_Move_VPL, 76, levels(),
       block(76).lu("crt").putf(520, 1.5f).putf(524, -2.25f).put32(532, 1).put32(536, 4).put32(540, 2)},
      {"a scale of levels", AR_Scale_VPL, 77, levels(),
       block(77).lu("crt").putf(520, 1.5f).putf(524, -2.25f).put32(532, 1).put32(536, 4).put32(540, 2)},
      {"a turn of levels", AR_Rotate_VPL, 78,
       std::vector<ar_value>{{.text = "crt"}, {.i = -90}, {.i = 1}, {.i = 4}, {.i = 2}},
       block(78).lu("crt").put16(528, -90).put32(532, 1).put32(536, 4).put32(540, 2)},
  };
  for (each& c : cases) {
    SCOPED_TRACE(c.what);
    // The sum of the indices before packing, to show packing reversed a copy and not the caller's
    // array.
    const int32_t indices_before = one.index[0] + two.index[0] + two.index[1] + three.index[0] + three.index[2];
    uint8_t packed[AR_CALL_BLOCK_SIZE];
    // 0xAA in every byte, so any byte packing does not write shows up in the comparison.
    memset(packed, 0xAA, sizeof packed);
    ASSERT_TRUE(KX_pack_ar_call(KX_ar_table[c.id], c.number, c.args.data(), packed));
    // The word after the number identifies the request; the rest is the
    // peer's layout, zero wherever no field lies.
    memcpy(c.expected.b + 4, packed + 4, 4);
    // Word by word, so a failure names the offset that differs.
    for (int at = 0; at < AR_CALL_BLOCK_SIZE; at += 4) {
      EXPECT_EQ(memcmp(packed + at, c.expected.b + at, 4), 0) << "the word at " << at;
    }
    EXPECT_EQ(one.index[0] + two.index[0] + two.index[1] + three.index[0] + three.index[2], indices_before)
        << "the caller's indices stay";
  }
}

// Each call the routines make goes through the forwarding a real routine
// starts with; what forwarding answered is kept.
std::vector<int> forward_answers;
// The low byte of the answer: 1 when the call was sent or refused for another process, 0 when it
// runs here.
intptr_t forward_first(const ar_row& row, ar_value* args, bool) {
  forward_answers.push_back(KX_forward_ar_call(row, args) & 0xFF);
  return 0;
}
const kx_actions_service forwarding = {KX_all_ar_rows, KX_all_ar_layouts, forward_first};

class RemoteForwarding : public RemoteCalls {
 protected:
  void SetUp() override {
    RemoteCalls::SetUp();
    kx_actions = &forwarding;
    forward_answers.clear();
    // Three processes on free loopback ports, with this process as alpha, so names of gamma
    // resolve to a peer.
    KX_comm_reset_for_tests();
    const char* data = getenv("KIVO_DATA");
    saved_data_ = data ? data : "";
    FILE* net = fopen((dir_.path() + "/net").c_str(), "w");
    ASSERT_NE(net, nullptr);
    fprintf(net, "alpha 1 127.0.0.1 TCP_%d\nbeta 2 127.0.0.1 TCP_%d\ngamma 3 127.0.0.1 TCP_%d\n",
            peer_test::free_port(), peer_test::free_port(), peer_test::free_port());
    fclose(net);
    // The network file is found through KIVO_DATA and KIVO_NETWORK.
    setenv("KIVO_DATA", dir_.path().c_str(), 1);
    setenv("KIVO_NETWORK", "net", 1);
    ASSERT_EQ(KX_comm_init("alpha"), 1);
  }
  void TearDown() override {
    KX_comm_close();
    KX_comm_reset_for_tests();
    // Restores KIVO_DATA as it was, or removes it.
    if (saved_data_.empty()) {
      unsetenv("KIVO_DATA");
    } else {
      setenv("KIVO_DATA", saved_data_.c_str(), 1);
    }
    unsetenv("KIVO_NETWORK");
    RemoteCalls::TearDown();
  }
  temp_dir_for_tests dir_{"remote_forwarding"};
  std::string saved_data_;
};

TEST_F(RemoteForwarding, APeersCallIsNeverSentOnButTheSameCallOfOurOwnIs) {
  // "gamma!MAIN" names a frame of the process gamma.
  const block k = block(4).lu("gamma!MAIN").name("lamp");
  KX_dispatch_ar_call(k.b, k.received, false, 255);
  KX_dispatch_ar_call(k.b, k.received, true, 2);
  KX_dispatch_ar_call(k.b, k.received, false, 255);
  // Own calls are forwarded (1); the peer's identical call is not sent on (0).
  EXPECT_EQ(forward_answers, (std::vector<int>{1, 0, 1}));
}

// A call named for another process travels under its row's number; the
// setters that forward under none are refused with the message, and nothing
// is sent.
TEST_F(RemoteForwarding, ACallTravelsUnderItsRowsNumberOrIsRefused) {
  const struct {
    ar_id id;
    const char* refused;  // null: sent
  } cases[] = {
      {AR_Set_Texture, nullptr},
      {AR_Set_Font, nullptr},
      {AR_Set_Fill_Color, "AR class 260, LU = , NAME = MAIN.lamp\n"},
      {AR_Set_Pen_Color, "AR class 261, LU = , NAME = MAIN.lamp\n"},
      {AR_Set_Haloing_Color, "AR class 262, LU = , NAME = MAIN.lamp\n"},
      {AR_Set_Pen_Linestyle, "AR class 263, LU = , NAME = MAIN.lamp\n"},
      {AR_Set_Haloing_Linestyle, "AR class 264, LU = , NAME = MAIN.lamp\n"},
  };
  // The test expects the forwarded call's request word to be this thread's id.
  const auto request = static_cast<uint32_t>(syscall(SYS_gettid));
  for (const auto& c : cases) {
    const ar_row& row = KX_ar_table[c.id];
    SCOPED_TRACE(row.name);
    kx_remote::reset_sent_calls();
    hook_texts::errors().clear();
    ar_value args[] = {{.text = "gamma!MAIN.lamp"}, {.text = "red"}};
    // Both sent and refused calls answer 1: the call is not run here.
    EXPECT_EQ(KX_forward_ar_call(row, args) & 0xFF, 1) << "handled here, not run";
    // Looks up what was sent to gamma, nickname 3, under this request.
    const ar_layout* sent = kx_remote::layout_of_sent_call(3, request);
    if (c.refused) {
      EXPECT_EQ(sent, nullptr);
      // The refusal shows the row's number and the name split into LU and NAME.
      EXPECT_EQ(hook_texts::errors(), std::string("This remote action routine call is not supported. ") + c.refused);
    } else {
      ASSERT_NE(sent, nullptr);
      EXPECT_EQ(sent->id, row.id);
      EXPECT_EQ(hook_texts::errors(), "");
    }
  }
}

TEST(RemoteNames, SplittingANodeName) {
  ncfg_reset();
  char text[64] = "nosuch!MAIN";
  uint8_t nick = 0;
  // An unknown process name still reports a split, with nickname 255 and the text unchanged.
  EXPECT_TRUE(sim_split_node_name(text, &nick));
  EXPECT_EQ(nick, 255);
  EXPECT_STREQ(text, "nosuch!MAIN");
  char plain[] = "MAIN";
  // A name without '!' is not split.
  EXPECT_FALSE(sim_split_node_name(plain, &nick));
  uint16_t word = 0x1234;
  swap_bytes(&word, 2);
  EXPECT_EQ(word, 0x3412);
  // A width of 1 leaves the value as it was.
  swap_bytes(&word, 1);
  EXPECT_EQ(word, 0x3412);
}

// ---- Routines run for real -----------------------------------------------------------------

class RemoteRoutines : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // Installs the real routines, not the recorder.
    actions_install();
    KX_remote_reset_for_tests();
    KX_remote_set_reply_sink(sink);
    replies.clear();
    register_panel();
    // Loads PANEL as instance 0, so its objects can be looked up by name.
    KX_get_frame("", "PANEL", 0, 0);
    p = reinterpret_cast<panel_block*>(KX_find_in_table(&root->names, "PANEL"));
    ASSERT_NE(p, nullptr);
  }
  void TearDown() override {
    KX_remote_set_reply_sink(nullptr);
    KX_remote_reset_for_tests();
    DisplayTest::TearDown();
  }
  panel_block* p = nullptr;
};

TEST_F(RemoteRoutines, APeerHidesAndShowsAnObject) {
  const block hide = block(4).lu("PANEL").name("lamp");
  // Number 4 hides lamp and number 5 shows it again.
  KX_dispatch_ar_call(hide.b, hide.received, true, 2);
  EXPECT_FALSE(KX_gnode_is_shown(&p->lamp));
  const block show = block(5).lu("PANEL").name("lamp");
  KX_dispatch_ar_call(show.b, show.received, true, 2);
  EXPECT_TRUE(KX_gnode_is_shown(&p->lamp));
  EXPECT_TRUE(take_errors().empty());
}

// A peer's points, for the plot's own store and for data sets that plots
// show, reach a plot of the instrument frame.
class RemotePlotRoutines : public InstrumentTest {
 protected:
  using lines = std::vector<std::string>;
  void SetUp() override {
    InstrumentTest::SetUp();
    actions_install();
    KX_remote_reset_for_tests();
    KX_remote_set_reply_sink(sink);
    f = plot_test_make();
    frame_instance* frame = load([&] { plot_test_build(f.get()); });
    ASSERT_NE(frame, nullptr);
    plot_test_colour_frame(f.get(), frame);
    // Discards messages from the setup so each test sees only its own.
    take_errors();
  }
  void TearDown() override {
    // Each data set a test made is detached from the plot and deleted.
    for (int32_t s : sets) {
      Detach_Data_Set(s, "INSTR", "plot");
      Delete_Data_Set(s);
    }
    KX_remote_set_reply_sink(nullptr);
    KX_remote_reset_for_tests();
    InstrumentTest::TearDown();
  }
  void from_peer(const block& k) { KX_dispatch_ar_call(k.b, k.received, true, 2); }
  static std::string point(float x, float y, uint32_t colour) {
    char text[64];
    snprintf(text, sizeof text, "%g,%g,%u", static_cast<double>(x), static_cast<double>(y), colour);
    return text;
  }
  // The plot's own points, oldest first, as "x,y,colour".
  lines stored() const {
    lines out;
    for (int32_t i = 0; i < plot_test_filled(f.get()); ++i) {
      // The store is a ring: the oldest point is at the write index, so with capacity 8 and write
      // index 3, i = 0 reads slot 3.
      const int32_t k = (plot_test_write_index(f.get()) + i) % plot_test_capacity(f.get());
      out.push_back(point(plot_test_xy(f.get(), 2 * k), plot_test_xy(f.get(), 2 * k + 1), plot_test_color(f.get(), k)));
    }
    return out;
  }
  static lines set_points(int32_t set) {
    int32_t first = -1, last = -1;
    // The range covers every x a test writes, so all points are listed.
    data_set_index_range(static_cast<uint32_t>(set), -1e9f, 1e9f, &first, &last);
    lines out;
    for (int32_t i = first; i >= 0 && i <= last; ++i) {
      float x = 0, y = 0;
      uint32_t c = 0;
      data_set_get_point(static_cast<uint32_t>(set), i, &x, &y, &c);
      out.push_back(point(x, y, c));
    }
    return out;
  }
  // A data set of 8 points shown by the plot, which has drawn since.
  int32_t attached_set() {
    const int32_t s = Create_Data_Set(0, 0, 0, 8);
    Attach_Data_Set(s, "INSTR", "plot");
    sets.push_back(s);
    // A redraw here leaves the plot clean, so a later dirty flag comes from the peer's points.
    redraw(root);
    take_errors();
    return s;
  }
  // Trace 1 at 520, count at 524, mode at 528 (1 add, 0 replace), start at 530 and the kind of
  // points at 532.
  static block plot_points(uint8_t mode, int32_t kind, int16_t count, int16_t start = 0) {
    return block(90).lu("INSTR").name("plot").put16(520, 1).put16(524, count).put8(528, mode).put16(530, start)
        .put32(532, kind);
  }
  plot_fixture_ptr f;
  std::vector<int32_t> sets;
};

TEST_F(RemotePlotRoutines, APeersPlotPointsAreStoredByTheirKind) {
  struct step {
    const char* what;
    block k;
    lines after;
  };
  // The store after the replacements, which later steps and refusals must leave unchanged.
  const lines replaced = {"20,30,3", "21,31,4", "40,41,1", "11,8,131072"};
  // Kind 11 sends y values from 536, x taken from each point's position; kind 12 adds x at 536 and
  // y at 572; kind 13 y and colours; kind 14 x, y and colour blocks.
  step steps[] = {
      {"y alone", plot_points(1, 11, 2).putf(536, 5).putf(540, 6), {"0,5,1", "1,6,1"}},
      {"x and y", plot_points(1, 12, 1).putf(536, 10).putf(572, 7), {"0,5,1", "1,6,1", "10,7,1"}},
      {"y and colour", plot_points(1, 13, 1).putf(536, 8).put32(572, 2 << 16),
       {"0,5,1", "1,6,1", "10,7,1", "11,8,131072"}},
      {"whole points replaced", plot_points(0, 14, 2, 0).putf(536, 20).putf(540, 21).putf(560, 30).putf(564, 31)
                                    .put32(584, 3).put32(588, 4),
       {"20,30,3", "21,31,4", "10,7,1", "11,8,131072"}},
      {"x and y replaced, the colour kept", plot_points(0, 12, 1, 2).putf(536, 40).putf(572, 41), replaced},
      {"another trace stores nothing", plot_points(1, 11, 1).put16(520, 2).putf(536, 99), replaced},
      {"a kind of no points", plot_points(1, 15, 1).putf(536, 99), replaced},
  };
  for (step& s : steps) {
    SCOPED_TRACE(s.what);
    from_peer(s.k);
    EXPECT_EQ(stored(), s.after);
  }
  EXPECT_TRUE(take_errors().empty());

  // More points than the arrays hold: refused, nothing read or stored.
  for (const block& k : {plot_points(1, 11, 19), plot_points(1, 14, 7), plot_points(0, 12, 10),
                         plot_points(1, 12, 9).only(600)}) {
    comm_end_peer_reports();  // each refusal is the peer's first
    from_peer(k);
    const lines errors = take_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Run error : AR class 90 from"), std::string::npos) << errors[0];
  }
  EXPECT_EQ(stored(), replaced);
}

TEST_F(RemotePlotRoutines, APeersDataSetPointsRedrawThePlotsShowingThem) {
  const int32_t s = attached_set();
  // Clean after the redraw in attached_set.
  ASSERT_EQ(plot_test_node(f.get())->dirty, 0u);
  // At 8 the set, at 12 the count, at 16 the operation: the high byte 1 adds, 2 replaces and 3
  // does both, the low bits say which of x (1), y (2) and colour (4) follow from 24.
  from_peer(block(180).put32(8, s).put32(12, 2).put32(16, 0x103).putf(24, 1).putf(28, 2).putf(32, 3).putf(36, 4));
  EXPECT_EQ(set_points(s), (lines{"1,3,1", "2,4,1"}));
  EXPECT_NE(plot_test_node(f.get())->dirty, 0u);
  EXPECT_TRUE(plot_test_node(f.get())->draw_flags & KX_DRAW_FULL_REDRAW);
  redraw(root);

  // Both forms at once: the add runs first, so the replacement finds the
  // point it made (the other way round its start would be out of bounds).
  from_peer(block(180).put32(8, s).put32(12, 1).put32(16, 0x302).put32(20, 2).putf(24, 9));
  EXPECT_EQ(set_points(s), (lines{"1,3,1", "2,4,1", "3,9,1"}));
  EXPECT_TRUE(take_errors().empty());

  // Counts past the block or the bytes received: refused, nothing read.
  const block refused[] = {
      block(180).put32(8, s).put32(12, 150).put32(16, 0x303).putf(24, 5),
      block(180).put32(8, s).put32(12, 285).put32(16, 0x102),
      block(180).put32(8, s).put32(12, 0x7FFFFFFF).put32(16, 0x104),
      block(180).put32(8, s).put32(12, -1).put32(16, 0x101),
      block(180).put32(8, s).put32(12, 10).put32(16, 0x101).putf(24, 5).only(60),
  };
  for (const block& k : refused) {
    comm_end_peer_reports();  // each refusal is the peer's first
    from_peer(k);
    const lines errors = take_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Run error : AR class 180 from"), std::string::npos) << errors[0];
  }
  // The refused calls changed nothing.
  EXPECT_EQ(set_points(s), (lines{"1,3,1", "2,4,1", "3,9,1"}));
}

// A big-endian peer's fields, written byte for byte in its order, keep
// their widths: the 16-bit count beside the mode byte, the 32-bit words.
TEST_F(RemotePlotRoutines, ABigEndianPeersPointsArriveWhole) {
  block k(0);
  // The count beside the mode byte is 16 bits wide and the kind 32 bits; a wrong width would mix
  // the two.
  k.be32(0, 90).lu("INSTR").name("plot").be16(520, 1).be16(524, 2).put8(528, 1).be32(532, 12);
  k.bef(536, 1).bef(540, 2).bef(572, 3).bef(576, 4);
  swap_ar_call_message(2, k.b, AR_CALL_BLOCK_SIZE);
  from_peer(k);
  EXPECT_EQ(stored(), (lines{"1,3,1", "2,4,1"}));

  const int32_t s = attached_set();
  block d(0);
  // Kind 0x107 adds x, y and colours: x 5,6 at 24, y 7,8 at 32, colours 9,10 at 40.
  d.be32(0, 180).be32(8, static_cast<uint32_t>(s)).be32(12, 2).be32(16, 0x107);
  d.bef(24, 5).bef(28, 6).bef(32, 7).bef(36, 8).be32(40, 9).be32(44, 10);
  swap_ar_call_message(2, d.b, AR_CALL_BLOCK_SIZE);
  from_peer(d);
  EXPECT_EQ(set_points(s), (lines{"5,7,9", "6,8,10"}));
  EXPECT_TRUE(take_errors().empty());
}

}  // namespace
