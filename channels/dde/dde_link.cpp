/*
 * Serves a process's channel members to other programs over DDE and keeps client links from this
 * process's members to other programs' items. The server side is callback: a connect stores a
 * topic record per conversation, requests and advise requests read member text, pokes write it,
 * advise start and stop keep advise records, and a disconnect drops the conversation's records.
 * The client side is built by dcdde_setup_links from the profile section named after the
 * registered service. dcdde_member_modified pokes POKE links and marks advise records, which
 * dcdde_post_advise then sends. dcdde_initialize must run first, and dcdde_register_service must
 * run before dcdde_setup_links.
 */
#include "channels/dde/dde_link.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "channels/dde/dde_text.h"
#include "channels/table/chan_convert.h"
#include "channels/table/channel.h"
#include "platform/dde/dde.h"
#include "support/util/msg.h"
#include "support/util/profile.h"

// Null until the channel layer installs it; every read, write and address path checks it and
// refuses while it is null.
const kx_dde_members_service* kx_dde_members = nullptr;

namespace {

// The fields the links' texts were made for: a channel name holds at most 19
// characters, a topic 59, a server's name 50.
constexpr size_t kChannelSize = 20;
constexpr size_t kTopicSize = 60;
constexpr size_t kServerSize = 51;
// The most elements one transaction moves: their text must fit a frame.
constexpr int32_t kMostElements = static_cast<int32_t>(DDE_MAX_DATA / (DCDDE_VALUE_ROOM + 1));

enum link_type : int32_t { kPoke = 1, kRequest = 2, kAdvise = 3 };

// A client's conversation with this service: one record per conversation,
// so that one of two clients on a topic leaving leaves the other served.
struct topic_record {
  dde_conv* conversation = nullptr;
  std::string topic, channel, frame, crt;
  bool has_frame = false, has_crt = false;
};

// One configured client link: a member element of a process-wide channel tied to an item of
// another program's conversation. The links of one channel share a conversation, and a disconnect
// nulls it so the link is skipped afterwards.
struct link_record {
  std::string channel, member, item;
  int32_t index = 0;
  void* element = nullptr;  // POKE links
  int32_t type_size = 0, type = 0;
  dde_conv* conversation = nullptr;
  int32_t kind = kPoke;
};

// One advise loop that another program started. element and length give the byte range that
// dcdde_member_modified watches; changed is set there and cleared when dcdde_post_advise sends.
struct advise_record {
  dde_conv* conversation = nullptr;
  std::string item;
  void* element = nullptr;
  int32_t length = 0, type = 0, type_size = 0, count = 0;
  int32_t index = 0;
  bool changed = false;
};

dde_instance* instance = nullptr;
std::string service;
std::list<topic_record> topics;
std::list<link_record> links;
std::list<advise_record> advises;

// Linear search returning the first record; null for a conversation that never connected or has
// disconnected.
topic_record* topic_of(dde_conv* c) {
  for (topic_record& t : topics) {
    if (t.conversation == c) return &t;
  }
  return nullptr;
}

// A topic: channel, then '%' and a frame, then '%' and a CRT.
bool make_topic(dde_conv* c, const char* text, topic_record* out) {
  // Topics of 60 or more characters are refused before any parsing.
  if (!text || strlen(text) >= kTopicSize) return false;
  *out = topic_record{};
  out->conversation = c;
  out->topic = text;
  const std::string t = text;
  const size_t first = t.find('%');
  out->channel = t.substr(0, first);
  // Example: "CH%FR%CRT" gives channel "CH", frame "FR" and CRT "CRT". "CH%FR" gives a frame and
  // no CRT. "CH%%X" gives an empty frame that still counts as present.
  if (first != std::string::npos) {
    const size_t second = t.find('%', first + 1);
    out->frame = t.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    out->has_frame = true;
    if (second != std::string::npos) {
      out->crt = t.substr(second + 1);
      out->has_crt = true;
    }
  }
  // Refuses an empty channel, as in "%FR", and one of 20 or more characters.
  return !out->channel.empty() && out->channel.size() < kChannelSize;
}

// The channel routines take the CRT part as frame and the frame part as
// object.
const char* crt_of(const topic_record& t) { return t.has_crt ? t.crt.c_str() : nullptr; }
const char* frame_of(const topic_record& t) { return t.has_frame ? t.frame.c_str() : nullptr; }

// The value text of count elements of the member from index on, with its
// terminating 0; false unless all of them could be read.
bool member_text(const topic_record& t, const char* member, int32_t index, int32_t count, std::string* text) {
  int32_t type = 0;
  const int32_t size = KX_chan_member_type(t.channel.c_str(), crt_of(t), frame_of(t), member, &type);
  if (!kx_dde_members || size <= 0 || count < 1 || count > kMostElements) return false;
  // Byte buffer of one element size per element, sized after the count has been bounded by
  // kMostElements.
  std::vector<unsigned char> buffer(static_cast<size_t>(size) * static_cast<size_t>(count));
  const int32_t got = kx_dde_members->read(t.channel.c_str(), crt_of(t), frame_of(t), member, index, count, type,
                                           buffer.data(), static_cast<int32_t>(buffer.size()));
  if (got != count || !dcdde_format_values(buffer.data(), count, type, text)) return false;
  // A terminating 0 is appended to the text for every type except KX_CHAN_CHAR.
  if (type != KX_CHAN_CHAR) text->push_back('\0');
  return true;
}

// Writes the text into the member from index on, at most count values of
// its type: the number written.
int32_t write_text(const char* channel, const char* frame, const char* object, const char* member, int32_t index,
                   int32_t count, const uint8_t* data, size_t size) {
  int32_t type = 0;
  const int32_t type_size = KX_chan_member_type(channel, frame, object, member, &type);
  if (!kx_dde_members || type_size <= 0 || count < 1 || count > kMostElements) return 0;
  std::vector<unsigned char> values(static_cast<size_t>(type_size) * static_cast<size_t>(count));
  // n is the number of values parsed from the text, at most count; nothing is written when none
  // parse.
  const int32_t n = dcdde_read_values(reinterpret_cast<const char*>(data), size, type, values.data(), count);
  if (n < 1) return 0;
  return kx_dde_members->write(channel, frame, object, member, index, n, type, values.data());
}

// One-dimension items only: the channel routines address one index.
bool one_dimension_item(const char* text, dcdde_item* item) {
  // Parsing must succeed and give exactly one dimension, because only indices[0] is used
  // afterwards.
  return dcdde_parse_item(text, item) && item->dimensions == 1;
}

// Item names are matched without regard to case. The reply carries the terminating 0. An unknown
// item returns false, so the request falls through to a channel lookup.
bool system_reply(const char* item, dde_reply* reply) {
  const char* answer = nullptr;
  if (!strcasecmp(item, "Topics")) answer = "System";
  if (!strcasecmp(item, "SysItems")) answer = "Topics\tSysItems\tStatus\tFormats";
  if (!strcasecmp(item, "Status")) answer = "Ready";
  if (!strcasecmp(item, "Formats")) answer = "TEXT";
  if (!answer) return false;
  dde_reply_set(reply, answer, strlen(answer) + 1);
  return true;
}

intptr_t answer_values(const topic_record& t, const char* member, int32_t index, int32_t count, dde_reply* reply) {
  std::string text;
  if (!member_text(t, member, index, count, &text)) return 0;
  dde_reply_set(reply, text.data(), text.size());
  return 1;
}

// Returning 0 refuses the transaction, 1 accepts or answers it, and DDE_FACK acknowledges a poke
// or advise data.
intptr_t callback(int32_t type, int32_t, dde_conv* c, const char* topic, const char* item, const uint8_t* data,
                  size_t size, dde_reply* reply) {
  switch (type) {
    case DDE_XTYP_CONNECT: {
      // Any topic naming a channel is taken: whether the channel exists is
      // asked by each transaction.
      topic_record t;
      if (!make_topic(c, topic, &t)) return 0;
      topics.push_front(t);
      return 1;
    }
    case DDE_XTYP_REQUEST:
      // System items are tried first; any other item on any topic is answered from the
      // conversation's channel.
      if (!strcasecmp(topic, "System") && system_reply(item, reply)) return 1;
      [[fallthrough]];
    case DDE_XTYP_ADVREQ: {
      // An advise loop's request is answered as a request of the item.
      const topic_record* t = topic_of(c);
      dcdde_item it;
      if (!t || !one_dimension_item(item, &it)) return 0;
      return answer_values(*t, it.member, it.indices[0], it.count, reply);
    }
    case DDE_XTYP_POKE: {
      const topic_record* t = topic_of(c);
      dcdde_item it;
      if (!t || !one_dimension_item(item, &it)) return 0;
      // The poke is acknowledged only when at least one value was written.
      return write_text(t->channel.c_str(), crt_of(*t), frame_of(*t), it.member, it.indices[0], it.count, data,
                        size) > 0
                 ? DDE_FACK
                 : 0;
    }
    case DDE_XTYP_ADVSTART: {
      const topic_record* t = topic_of(c);
      dcdde_item it;
      if (!t || !kx_dde_members || !one_dimension_item(item, &it)) return 0;
      advise_record a;
      a.conversation = c;
      a.item = item;
      // The element address is taken once, when the loop starts; later change checks compare
      // against this address.
      a.type_size = KX_chan_member_type(t->channel.c_str(), crt_of(*t), frame_of(*t), it.member, &a.type);
      a.element = kx_dde_members->address(t->channel.c_str(), crt_of(*t), frame_of(*t), it.member, it.indices[0]);
      if (a.type_size <= 0 || !a.element || it.count > kMostElements) return 0;
      a.index = it.indices[0];
      a.count = it.count;
      // Watched range in bytes, for example a type size of 8 and a count of 3 gives 24 bytes from
      // the element.
      a.length = a.type_size * a.count;
      advises.push_front(a);
      return 1;
    }
    case DDE_XTYP_ADVSTOP:
      // Removes every record of this conversation and item, duplicates included; it is
      // acknowledged even when none matched.
      advises.remove_if([&](const advise_record& a) { return a.conversation == c && a.item == item; });
      return 1;
    case DDE_XTYP_ADVDATA:
      // Data from another program's advise loop: the first ADVISE link for that conversation and
      // item gets one value written at its index, with no frame or object.
      for (const link_record& l : links) {
        if (l.kind == kAdvise && l.conversation == c && l.item == item) {
          if (data) write_text(l.channel.c_str(), nullptr, nullptr, l.member.c_str(), l.index, 1, data, size);
          break;
        }
      }
      return DDE_FACK;
    case DDE_XTYP_DISCONNECT:
      // The conversation's advise loops go with its topic: nothing may
      // serve them afterwards.
      topics.remove_if([&](const topic_record& t) { return t.conversation == c; });
      advises.remove_if([&](const advise_record& a) { return a.conversation == c; });
      // Links keep their record but lose the conversation, so the member-change, request and free
      // paths skip them.
      for (link_record& l : links) {
        if (l.conversation == c) l.conversation = nullptr;
      }
      return 0;
    default:
      return 0;
  }
}

// The channel fills the first %s and i the %ld. A format with only %s ignores i. Text beyond 255
// characters is cut off.
std::string key(const char* format, const char* channel, long i = 0) {
  char text[256];
  snprintf(text, sizeof text, format, channel, i);
  return text;
}

// Reads the keys "<channel>$<i>$name", "item", "linktype" and "index". A link of unknown type,
// without a name or item, or with a negative or missing index (default -1) is dropped.
void make_link(const profile_file& profile, const std::string& section, const char* channel, long i,
               dde_conv* conversation) {
  char name[DCDDE_NAME_SIZE], item[kTopicSize], kind_text[16];
  profile_get_string(profile, section.c_str(), key("%s$%ld$name", channel, i).c_str(), "", name, sizeof name);
  profile_get_string(profile, section.c_str(), key("%s$%ld$item", channel, i).c_str(), "", item, sizeof item);
  profile_get_string(profile, section.c_str(), key("%s$%ld$linktype", channel, i).c_str(), "", kind_text,
                     sizeof kind_text);
  link_record l;
  if (!strcasecmp(kind_text, "POKE")) {
    l.kind = kPoke;
  } else if (!strcasecmp(kind_text, "REQUEST")) {
    l.kind = kRequest;
  } else if (!strcasecmp(kind_text, "ADVISE")) {
    l.kind = kAdvise;
  } else {
    return;
  }
  l.index = profile_get_int(profile, section.c_str(), key("%s$%ld$index", channel, i).c_str(), -1);
  if (l.index < 0 || !*name || !*item) return;
  l.channel = channel;
  l.member = name;
  l.item = item;
  l.conversation = conversation;
  l.type_size = KX_chan_member_type(channel, nullptr, nullptr, name, &l.type);
  // A POKE link keeps its element's address so that member changes can be matched against it by
  // address.
  if (l.kind == kPoke && kx_dde_members) l.element = kx_dde_members->address(channel, nullptr, nullptr, name, l.index);
  // An ADVISE link starts the loop on the other program with a timeout of 1000; the result is not
  // checked and the link is kept either way.
  if (l.kind == kAdvise) dde_client_transaction(conversation, DDE_XTYP_ADVSTART, item, nullptr, 0, 1000, nullptr);
  links.push_front(l);
}

// True when the two half-open byte ranges intersect. Example: 100 with length 8 and 104 with
// length 4 overlap, but 100 with length 8 and 108 with length 4 do not.
bool overlaps(const void* a, int64_t a_length, const void* b, int64_t b_length) {
  const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x < y + static_cast<uint64_t>(b_length) && y < x + static_cast<uint64_t>(a_length);
}

}  // namespace

int dcdde_initialize(int) {
  // A second call returns success without starting again.
  if (instance) return 1;
  instance = dde_initialize(callback);
  if (!dde_directory()) {
    KX_PRINT_ERROR("DDE Init failed, code=%x", static_cast<unsigned>(DDE_ERR_DIRECTORY));
    dde_uninitialize(instance);
    instance = nullptr;
    return 0;
  }
  return 1;
}

void dcdde_register_service(const char* name) {
  if (!instance || !name) return;
  if (!dde_name_service(instance, name)) {
    KX_PRINT_ERROR("Register service name failed.\n");
    return;
  }
  // The name is kept only on success; dcdde_setup_links builds its section name from it.
  service = name;
}

void dcdde_setup_links(const char* channel_name) {
  if (!instance || !channel_name || strlen(channel_name) >= kChannelSize) return;
  const char* data = getenv("KIVO_DATA");
  profile_file profile;
  if (!data || !profile_read((std::string(data) + "/KIVO.INI").c_str(), &profile)) return;
  // The section is "<service>$DDE", so without a registered service it is just "$DDE".
  const std::string section = service + "$DDE";
  char server[kServerSize], topic[kTopicSize];
  if (!profile_get_string(profile, section.c_str(), key("%s$server", channel_name).c_str(), "", server,
                          sizeof server) ||
      !profile_get_string(profile, section.c_str(), key("%s$topic", channel_name).c_str(), "", topic, sizeof topic)) {
    return;
  }
  const int32_t members = profile_get_int(profile, section.c_str(), key("%s$nbmembers", channel_name).c_str(), 0);
  // A channel without members gets no conversation at all.
  if (members <= 0) return;
  dde_conv* conversation = dde_connect(instance, server, topic);
  if (!conversation) {
    KX_PRINT_ERROR("DDE link not established\nApplication = %s\nTopic = %s\n", server, topic);
    return;
  }
  KX_PRINT_ERROR("DDE link established\nApplication = %s\nTopic = %s\n", server, topic);
  const size_t before = links.size();
  // At most 10000 link entries are read, whatever nbmembers says.
  for (long i = 1; i <= members && i <= 10000; ++i) make_link(profile, section, channel_name, i, conversation);
  // When no link was created, the conversation is closed so that none is left without a link.
  if (links.size() == before) dde_disconnect(conversation);
}

void dcdde_member_modified(const char* channel_name, const void* address, int32_t count, int32_t type) {
  if (!instance || !address || count <= 0) return;
  // Changed range in bytes: count times the type's size.
  const int64_t length = static_cast<int64_t>(count) * KX_chan_type_size(type);
  for (advise_record& a : advises) {
    // Every overlapping advise record is marked, and is sent later by dcdde_post_advise.
    if (!a.changed && overlaps(a.element, a.length, address, length)) a.changed = true;
  }
  for (const link_record& l : links) {
    // Only the first overlapping POKE link with a live conversation is poked, asynchronously, with
    // the one element at its address; the break then ends the search.
    if (l.kind != kPoke || !l.element || !l.conversation || !overlaps(l.element, l.type_size, address, length)) {
      continue;
    }
    std::string text;
    if (dcdde_format_values(l.element, 1, l.type, &text)) {
      if (l.type != KX_CHAN_CHAR) text.push_back('\0');
      dde_client_transaction(l.conversation, DDE_XTYP_POKE, l.item.c_str(), text.data(), text.size(),
                             DDE_TIMEOUT_ASYNC, nullptr);
    }
    break;
  }
}

int32_t dcdde_request_member(const char* channel_name, const char*, const char*, const char* member_name,
                             int32_t index, int32_t count, int32_t type, void* destination, int32_t size) {
  if (!instance || !channel_name || !member_name || !destination || count <= 0) return 0;
  // size is the destination's room in elements, as the channel routines
  // count it: never more values than that.
  if (KX_chan_type_size(type) <= 0 || size < 1) return 0;
  // Example: a count of 5 with room for 3 elements fetches at most 3 values.
  if (count > size) count = size;
  for (const link_record& l : links) {
    if (l.kind != kRequest || !l.conversation || l.channel != channel_name || l.member != member_name ||
        l.index != index) {
      continue;
    }
    std::vector<uint8_t> text;
    // Only the first matching link is asked, with a timeout of 2000; if it fails the call returns
    // 0 without trying other links.
    if (!dde_client_transaction(l.conversation, DDE_XTYP_REQUEST, l.item.c_str(), nullptr, 0, 2000, &text)) return 0;
    return dcdde_read_values(reinterpret_cast<const char*>(text.data()), text.size(), type, destination, count);
  }
  return 0;
}

void dcdde_post_advise() {
  if (!instance) return;
  for (advise_record& a : advises) {
    if (!a.changed) continue;
    // The flag is cleared before posting, so a change marked during the post is sent next time.
    a.changed = false;
    // Each record is one conversation's loop: the change goes to that
    // conversation alone, so every advising conversation gets it once.
    dde_post_advise_to(a.conversation, a.item.c_str());
  }
}

void dcdde_serve() {
  if (instance) dde_serve(instance);
}

dde_conv* dcdde_connect(const char* topic, const char* server) {
  return instance ? dde_connect(instance, server, topic) : nullptr;
}

int dcdde_free_links() {
  if (!instance) return 0;
  // A conversation several links share is ended once.
  for (link_record& l : links) {
    dde_conv* c = l.conversation;
    if (!c) continue;
    for (link_record& other : links) {
      if (other.conversation == c) other.conversation = nullptr;
    }
    dde_disconnect(c);
  }
  links.clear();
  topics.clear();
  advises.clear();
  return 1;
}

void dcdde_uninitialize() {
  dcdde_free_links();
  // The links are freed before the instance goes, while their conversations can still be
  // disconnected.
  if (instance) dde_uninitialize(instance);
  instance = nullptr;
}

size_t dcdde_advise_count_for_tests() { return advises.size(); }

void dcdde_reset_for_tests() {
  dcdde_uninitialize();
  // The service name is cleared as well, so the next setup uses whatever name is registered next.
  service.clear();
}
