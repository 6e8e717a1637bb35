// The channels' link to the local exchange, with the real member routines:
// as a service, other programs request, poke and advise members of "Ship";
// as a client, "KIVO.INI" links Ship's members to items of another
// service "beta" (an instance of this process standing for the program).
#include "channels/dde/dde_link.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/channel_members.h"
#include "actions/core/actions_install.h"
#include "actions/core/hook_texts_test_support.h"
#include "actions/dde_test_support.h"
#include "channels/table/plug_test_support.h"
#include "platform/dde/dde.h"

namespace {

// Each advise datum that reaches the peer, as "item=data", where data keeps every byte sent,
// including a text's ending zero.
std::vector<std::string> advised;
// The peer acknowledges every transaction with DDE_FACK and records only the advise data.
intptr_t peer_callback(int32_t type, int32_t, dde_conv*, const char*, const char* item, const uint8_t* data,
                       size_t size, dde_reply*) {
  if (type == DDE_XTYP_ADVDATA) advised.push_back(std::string(item) + "=" + std::string(data, data + size));
  return DDE_FACK;
}

// "beta": pokes are kept, "temps[1]" answers 21.5, "mode" may be advised.
std::vector<std::string> beta_pokes;
// The text beta gives when an advise loop asks for mode's data, sent with its ending zero.
std::string beta_mode = "7.25";
intptr_t beta_callback(int32_t type, int32_t, dde_conv*, const char*, const char* item, const uint8_t* data,
                       size_t size, dde_reply* reply) {
  // An item can be null, as on a connect, so it is taken as empty.
  const std::string it = item ? item : "";
  switch (type) {
    case DDE_XTYP_CONNECT:
      // Beta accepts a conversation on any topic.
      return 1;
    case DDE_XTYP_POKE:
      // The poked text is cut at its first zero within size, so "other=2400.000000" is kept
      // without the zero alpha sends.
      beta_pokes.push_back(it + "=" + std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size)));
      return DDE_FACK;
    case DDE_XTYP_REQUEST:
      if (it != "temps[1]") return 0;
      // Five bytes: the four characters and their ending zero.
      dde_reply_set(reply, "21.5", 5);
      return 1;
    case DDE_XTYP_ADVSTART:
      // An advise loop is accepted for mode alone; any other item is refused.
      return it == "mode";
    case DDE_XTYP_ADVREQ:
      dde_reply_set(reply, beta_mode.c_str(), beta_mode.size() + 1);
      return 1;
    default:
      return 0;
  }
}

class DdeLink : public plug_test::PlugTest {
 protected:
  void SetUp() override {
    PlugTest::SetUp();
    hooks.emplace();
    // The directory is made before the exchange starts, as its object points the exchange's
    // sockets and the "KIVO.INI" lookup at it.
    dir.emplace("dde_link");
    ASSERT_FALSE(dir->path().empty());
    actions_install();
    ASSERT_TRUE(dcdde_initialize(0));
    dcdde_register_service("alpha");
    peer = dde_initialize(peer_callback);
    // Both lists are globals that outlive a test, so each test starts them empty.
    advised.clear();
    beta_pokes.clear();
  }
  void TearDown() override {
    // Teardown runs in reverse: the exchange is reset before the instances go, and the directory
    // goes after them.
    dcdde_reset_for_tests();
    dde_uninitialize(peer);
    if (beta) dde_uninitialize(beta);
    dir.reset();
    hooks.reset();
    PlugTest::TearDown();
  }
  // Returns the error texts gathered since the last call and empties them, so each check sees only
  // its own step's reports.
  std::string Errors() { return std::exchange(hook_texts::errors(), ""); }
  // The service's answer to a request, "refused" when there is none.
  std::string request(dde_conv* c, const char* item) {
    std::vector<uint8_t> v;
    if (!dde_client_transaction(c, DDE_XTYP_REQUEST, item, nullptr, 0, 2000, &v)) return "refused";
    return std::string(v.begin(), v.end());
  }
  bool poke(dde_conv* c, const char* item, const std::string& text) {
    return dde_client_transaction(c, DDE_XTYP_POKE, item, text.data(), text.size(), 2000, nullptr);
  }
  // Element i of the double member at offset 144 of Ship's data; e.g. i = 2 reads bytes 160 to
  // 167.
  double heading(int i) {
    double v;
    memcpy(&v, Ship()->data + 144 + 8 * i, sizeof v);
    return v;
  }
  void write_profile(const std::string& text) { ASSERT_TRUE(dir->write_profile(text)); }
  dde_instance* peer = nullptr;
  dde_instance* beta = nullptr;
  std::optional<hook_texts> hooks;
  std::optional<exchange_dir_for_tests> dir;
};

TEST_F(DdeLink, OtherProgramsRequestAndPokeMembersAsText) {
  const double values[3] = {1.25, 2.5, 3.75};
  memcpy(Ship()->data + 144, values, sizeof values);
  dde_conv* c = dde_connect(peer, "alpha", "Ship");
  ASSERT_NE(c, nullptr);
  // Start 1, count 2: each value printed with six decimals, tab between, zero at the end, 8 + 1 +
  // 8 + 1 = 18 bytes.
  EXPECT_EQ(request(c, "heading[1]:2"), std::string("2.500000\t3.750000\0", 18));
  EXPECT_EQ(request(c, "heading"), std::string("1.250000\0", 9));
  // Three zero bytes of the char member, then the text's ending zero.
  EXPECT_EQ(request(c, "name:3"), std::string("\0\0\0\0", 4)) << "a char member's bytes and a 0";
  EXPECT_EQ(request(c, "grid[1][2]"), "refused") << "two indices";
  EXPECT_EQ(request(c, "heading[2]:3"), "refused") << "past the member's end";
  EXPECT_EQ(request(c, "heading:100000"), "refused");
  EXPECT_EQ(request(c, "nothing"), "refused");
  // Empties the reports the refused requests left.
  Errors();

  // A field that does not convert ends the values: two written.
  EXPECT_TRUE(poke(c, "heading:3", std::string("1\t2\tx\t4", 8)));
  EXPECT_EQ(heading(0), 1.0);
  EXPECT_EQ(heading(1), 2.0);
  EXPECT_EQ(heading(2), 3.75);
  EXPECT_FALSE(poke(c, "heading", "x")) << "nothing written";
  EXPECT_FALSE(poke(c, "[1]", "5"));
  dde_disconnect(c);

  // A topic too long for the channel name is refused at the connect.
  EXPECT_EQ(dde_connect(peer, "alpha", "AChannelNameOfTwentyOrMore"), nullptr) << "no room for the name";
  EXPECT_EQ(dde_connect(peer, "alpha", std::string(60, 'T').c_str()), nullptr);
  // A topic naming no channel is still connected, but its requests are refused.
  dde_conv* elsewhere = dde_connect(peer, "alpha", "Nowhere%Panel%Main");
  ASSERT_NE(elsewhere, nullptr) << "any topic is taken";
  EXPECT_EQ(request(elsewhere, "heading"), "refused");
  dde_disconnect(elsewhere);
}

TEST_F(DdeLink, TheSystemTopicAnswersItsFourItems) {
  dde_conv* c = dde_connect(peer, "alpha", "SYSTEM");
  ASSERT_NE(c, nullptr);
  // Item names match whatever their case ("sysitems"), and each answer ends with a zero.
  EXPECT_EQ(request(c, "Topics"), std::string("System\0", 7));
  EXPECT_EQ(request(c, "sysitems"), std::string("Topics\tSysItems\tStatus\tFormats\0", 31));
  EXPECT_EQ(request(c, "Status"), std::string("Ready\0", 6));
  EXPECT_EQ(request(c, "Formats"), std::string("TEXT\0", 5));
  EXPECT_EQ(request(c, "Other"), "refused") << "a channel request on a channel \"SYSTEM\"";
  dde_disconnect(c);
}

TEST_F(DdeLink, AnAdviseLoopIsServedAfterTheMemberIsWritten) {
  dde_conv* c = dde_connect(peer, "alpha", "Ship");
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(dde_client_transaction(c, DDE_XTYP_ADVSTART, "speed", nullptr, 0, 1000, nullptr));
  // An item with two indices cannot start a loop.
  EXPECT_FALSE(dde_client_transaction(c, DDE_XTYP_ADVSTART, "grid[1][1]", nullptr, 0, 1000, nullptr));
  // A post before any write sends nothing: a loop fires after its member changes.
  dcdde_post_advise();
  dde_serve(peer);
  EXPECT_TRUE(advised.empty()) << "nothing changed yet";
  const float speed = 12.5f;
  ASSERT_EQ(Channel_Member_Put_Buffer1("Ship", "", "", "speed", 0, 1, KX_CHAN_FLOAT, &speed, 1, 2), 1);
  dcdde_post_advise();
  // The advise arrives through the exchange, so the peer is served until it comes, at most 100
  // times.
  for (int i = 0; i < 100 && advised.empty(); ++i) dde_serve(peer);
  EXPECT_EQ(advised, std::vector<std::string>{std::string("speed=12.500000\0", 16)});
  // Once sent, the loop waits for the next change.
  dcdde_post_advise();
  dde_serve(peer);
  EXPECT_EQ(advised.size(), 1u);
  // The conversation's loops go with it.
  dde_disconnect(c);
  // Serving lets alpha see the conversation leave; the write and post that follow then run with
  // its loops gone.
  for (int i = 0; i < 20; ++i) dcdde_serve();
  ASSERT_EQ(Channel_Member_Put_Buffer1("Ship", "", "", "speed", 0, 1, KX_CHAN_FLOAT, &speed, 1, 2), 1);
  dcdde_post_advise();
}

// One client starting its loop a thousand times beside another starting
// it once: two loops held, and a change reaches each conversation once.
TEST_F(DdeLink, AChangeReachesEachAdvisingConversationOnce) {
  dde_conv* eager = dde_connect(peer, "alpha", "Ship");
  dde_conv* other = dde_connect(peer, "alpha", "Ship");
  ASSERT_NE(eager, nullptr);
  ASSERT_NE(other, nullptr);
  for (int i = 0; i < 1000; ++i) {
    // Every start on the same conversation and item is accepted, yet the count below shows one
    // loop held for it.
    ASSERT_TRUE(dde_client_transaction(eager, DDE_XTYP_ADVSTART, "speed", nullptr, 0, 1000, nullptr)) << i;
  }
  ASSERT_TRUE(dde_client_transaction(other, DDE_XTYP_ADVSTART, "speed", nullptr, 0, 1000, nullptr));
  EXPECT_EQ(dcdde_advise_count_for_tests(), 2u);
  const float speed = 80.0f;
  ASSERT_EQ(Channel_Member_Put_Buffer1("Ship", "", "", "speed", 0, 1, KX_CHAN_FLOAT, &speed, 1, 2), 1);
  dcdde_post_advise();
  // Served until both conversations have their advise, at most 100 times.
  for (int i = 0; i < 100 && advised.size() < 2; ++i) dde_serve(peer);
  // An answer comes after every post sent before it on its conversation.
  EXPECT_NE(request(eager, "speed"), "refused");
  EXPECT_NE(request(other, "speed"), "refused");
  const std::string post = std::string("speed=80.000000\0", 16);
  EXPECT_EQ(advised, (std::vector<std::string>{post, post}));
  dde_disconnect(other);
  dde_disconnect(eager);
}

TEST_F(DdeLink, KivoIniLinksMembersToTheOtherProgramsItems) {
  beta = dde_initialize(beta_callback);
  ASSERT_TRUE(dde_name_service(beta, "beta"));
  // Link types are matched whatever their case; entry 5's "SEND" and entry 6's missing index go
  // with the six entries.
  write_profile(
      "[alpha$DDE]\n"
      "Ship$server=beta\n"
      "Ship$topic=Engine\n"
      "Ship$nbmembers=6\n"
      "Ship$1$name=speed\nShip$1$item=rpm\nShip$1$linktype=poke\nShip$1$index=0\n"
      "Ship$2$name=heading\nShip$2$item=temps[1]\nShip$2$linktype=REQUEST\nShip$2$index=1\n"
      "Ship$3$name=heading\nShip$3$item=mode\nShip$3$linktype=Advise\nShip$3$index=2\n"
      "Ship$4$name=speed\nShip$4$item=other\nShip$4$linktype=POKE\nShip$4$index=0\n"
      "Ship$5$name=speed\nShip$5$item=x\nShip$5$linktype=SEND\nShip$5$index=0\n"
      "Ship$6$name=speed\nShip$6$item=y\nShip$6$linktype=POKE\n");
  // Reads Ship's entries under "[alpha$DDE]", connects to the server and topic, and reports the
  // outcome as error text.
  dcdde_setup_links("Ship");
  EXPECT_EQ(Errors(), "DDE link established\nApplication = beta\nTopic = Engine\n");

  // Only the first POKE link on the written element is poked.
  const float speed = 2400.0f;
  ASSERT_EQ(Channel_Member_Put_Buffer1("Ship", "", "", "speed", 0, 1, KX_CHAN_FLOAT, &speed, 1, 2), 1);
  for (int i = 0; i < 100 && beta_pokes.empty(); ++i) dde_serve(beta);
  // Entries 1 and 4 both poke speed[0]; only entry 4, "other", is reached.
  EXPECT_EQ(beta_pokes, std::vector<std::string>{"other=2400.000000"}) << "the links are kept newest first";

  double t = 0;
  // heading[1] is linked by entry 2 to beta's "temps[1]", whose answer "21.5" is converted to the
  // double 21.5, one element read.
  EXPECT_EQ(dcdde_request_member("Ship", "", "", "heading", 1, 1, KX_CHAN_DOUBLE, &t, 1), 1);
  EXPECT_EQ(t, 21.5);
  EXPECT_EQ(dcdde_request_member("Ship", "", "", "heading", 0, 1, KX_CHAN_DOUBLE, &t, 1), 0) << "no link";
  EXPECT_EQ(dcdde_request_member("Ship", "", "", "heading", 1, 1, KX_CHAN_DOUBLE, &t, 0), 0) << "no room";

  // Beta's post makes alpha ask for mode's data; "7.25" goes by entry 3 to heading[2], which alpha
  // takes while it serves its exchange.
  ASSERT_TRUE(dde_post_advise(beta, "Engine", "mode"));
  for (int i = 0; i < 100 && heading(2) != 7.25; ++i) dcdde_serve();
  EXPECT_EQ(heading(2), 7.25);
}

TEST_F(DdeLink, AMissingServiceIsReportedAndMakesNoLinks) {
  write_profile("[alpha$DDE]\nShip$server=gamma\nShip$topic=Engine\nShip$nbmembers=1\n"
                "Ship$1$name=speed\nShip$1$item=rpm\nShip$1$linktype=POKE\nShip$1$index=0\n");
  dcdde_setup_links("Ship");
  // No instance names itself gamma, so the connection fails and is reported.
  EXPECT_EQ(Errors(), "DDE link not established\nApplication = gamma\nTopic = Engine\n");
  // Without an entry count the section has no members to link.
  write_profile("[alpha$DDE]\nShip$server=gamma\nShip$topic=Engine\n");
  dcdde_setup_links("Ship");
  EXPECT_EQ(Errors(), "") << "no members: not even a connection";
}

}  // namespace
