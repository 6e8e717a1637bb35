// File input: video elementary streams word by word, system streams pack by
// pack keeping the payload of one video stream.
#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/byte_order.h"
#include "plugins/mpgplayer/mpeg_stream.h"

namespace {

// Looks at the first byte in memory of the value 1. FillBitBuffer uses the answer to set
// swap_words, so file words, which are big-endian, are turned into host values with ntohl.
bool host_is_little_endian() {
  uint32_t one = 1;
  uint8_t first;
  memcpy(&first, &one, 1);
  return first == 1;
}

// Reads a 2-byte big-endian value; false at the end of the file.
bool read_u16(FILE* f, uint32_t* v) {
  uint8_t b[2];
  if (fread(b, 1, 2, f) != 2) return false;
  *v = get_be16(b);
  return true;
}

// Skips n bytes forward; reading keeps this working on streams that cannot
// seek, and a count past the end simply meets the end.
void skip_bytes(FILE* f, long n) {
  if (n <= 0) return;
  if (fseek(f, n, SEEK_CUR) == 0) return;
  while (n-- > 0 && getc(f) != EOF) {
  }
}

// The partial last word of the payload as the reader wants it: host order,
// its missing bytes zero.
uint32_t leftover_as_host_word(const MpegStream* s) {
  // leftover_word holds raw file bytes in memory order, and only the first leftover_count of them
  // are real. With 2 left, bytes b0 b1 0 0 become host value b0b1 followed by 0000 in the
  // high-to-low order the reader expects.
  uint8_t b[4] = {0, 0, 0, 0};
  memcpy(b, &s->leftover_word, 4);
  for (uint32_t i = s->leftover_count; i < 4; i++) b[i] = 0;
  uint32_t w;
  memcpy(&w, b, 4);
  return s->swap_words ? ntohl(w) : w;
}

// Makes room for `bytes` more bytes (plus end words) behind the valid words;
// false when memory ran out.
bool make_room(MpegStream* s, long bytes) {
  if (s->words_left < 0) s->words_left = 0;
  // The room needed is the valid words, plus the words the leftover bytes and new bytes fill
  // (rounded up), plus one end word. Example: 10 words, 3 leftover bytes and 6 new bytes give 10 +
  // (3 + 6 + 3) / 4 + 1 = 14.
  long need = s->words_left + (long(s->leftover_count) + bytes + 3) / 4 + 1;
  long used_before = s->word_ptr - s->buffer_start;
  // The buffer already has enough space behind the current read position, so nothing moves.
  if (used_before + need <= s->buffer_words_max) return true;
  // Even the whole buffer is too small, so a larger one is allocated with bytes / 4 words of
  // slack. The valid words and the partial word after them are copied over before the old buffer
  // is freed.
  if (need > s->buffer_words_max) {
    long words = need + bytes / 4;
    uint32_t* grown = mpeg_alloc_buffer(words + 1);
    if (!grown) return false;
    memcpy(grown, s->word_ptr, (s->words_left + 1) * 4);
    mpeg_free_buffer(s->buffer_start);
    s->buffer_start = grown;
    s->word_ptr = grown;
    s->buffer_words_max = static_cast<int32_t>(words);
    return true;
  }
  // The buffer is big enough but its front is used up, so the valid words and the partial word are
  // slid to the start.
  memmove(s->buffer_start, s->word_ptr, (s->words_left + 1) * 4);
  s->word_ptr = s->buffer_start;
  return true;
}

}  // namespace

void ResetSystemState(MpegStream* s) {
  // Only system streams keep a partial word between packets; the 0xFE pseudo packet drops it.
  if (s->system_layer != 0) ParsePacket(0xFE, s);
}

int ReadVideoWords(uint32_t* buffer, int words_max, int32_t* words_left, uint32_t** word_ptr,
                   MpegStream* s) {
  if (s->at_eof) return 0;
  // Unread words are moved to the buffer's front, and the rest is filled from the file. A negative
  // count is treated as none.
  int left = *words_left > 0 ? *words_left : 0;
  if (left > 0 && *word_ptr != buffer) memmove(buffer, *word_ptr, left * 4);
  size_t room = words_max > left ? size_t(words_max - left) * 4 : 0;
  auto* dest = reinterpret_cast<uint8_t*>(buffer + left);
  size_t got = room ? fread(dest, 1, room, s->file) : 0;
  if (got > 0) {
    while (got % 4) dest[got++] = 0;
    int words = static_cast<int>(got / 4);
    if (s->swap_words) {
      for (int i = 0; i < words; i++) buffer[left + i] = ntohl(buffer[left + i]);
    }
    *word_ptr = buffer;
    *words_left = left + words;
    return 1;
  }
  *word_ptr = buffer;
  *words_left = left;
  // At the end of the file a zero word and the sequence end code are placed just past the valid
  // words without being counted, so the reader meets an end code. at_eof then makes later calls
  // return 0 at once.
  buffer[left] = 0x00000000;
  buffer[left + 1] = 0x000001B7;
  s->at_eof = 1;
  return 0;
}

// Returns 0x100 plus the byte after a 00 00 01 prefix, and longer zero runs also count: 00 00 00
// 01 B3 gives 0x1B3. It returns -1 at the end of the file.
int ScanStartCode(FILE* f) {
  int zeros = 0;
  for (;;) {
    int c = getc(f);
    if (c == EOF) return -1;
    if (c == 0) {
      zeros++;
    } else if (c == 1 && zeros >= 2) {
      int code = getc(f);
      if (code == EOF) return -1;
      return 0x100 + code;
    } else {
      zeros = 0;
    }
  }
}

int ReadSystemCode(uint32_t* code, MpegStream* s) {
  uint8_t b[4];
  if (fread(b, 1, 4, s->file) != 4) {
    s->at_eof = 1;
    return 1;
  }
  uint32_t v = get_be32(b);
  // A start code never has bits above 0x1FF set, so any such value means the reader is out of step
  // and scans forward. If the scan hits the end, it still returns 0 but with the code 0xFFFFFFFF
  // and at_eof set.
  if (v & 0xFFFFFE00u) {
    fputs("Problem with system layer parse, skipping to start code\n", stderr);
    int found = ScanStartCode(s->file);
    if (found < 0) {
      s->at_eof = 1;
      v = 0xFFFFFFFFu;
    } else {
      v = static_cast<uint32_t>(found);
    }
  }
  *code = v;
  return 0;
}

// Builds a 33-bit clock: bit 32 goes into high, and the other 32 bits are gathered from five
// bytes, skipping their marker bits.
void DecodeClockReference(const uint8_t* b, uint32_t* high, uint32_t* low) {
  *high = (b[0] >> 3) & 1;
  *low = (uint32_t((b[0] >> 1) & 3) << 30) | (uint32_t(b[1]) << 22) | (uint32_t(b[2] >> 1) << 15) |
         (uint32_t(b[3]) << 7) | (b[4] >> 1);
}

int ClockToSeconds(uint32_t high, uint32_t low, double* seconds) {
  if (high > 1) {
    *seconds = 0.0;
    return 1;
  }
  *seconds = (double(high) * 4294967296.0 + double(low)) / 90000.0;
  return 0;
}

// A 22-bit rate taken from three bytes, leaving out the top bit of the first and the marker bit of
// the last.
uint32_t DecodeMuxRate(const uint8_t* b) {
  return (uint32_t(b[0] & 0x7F) << 15) | (uint32_t(b[1]) << 7) | (b[2] >> 1);
}

void DecodeStdBuffer(const uint8_t* b, int* scale, int* size) {
  *scale = (b[0] >> 5) & 1;
  *size = ((b[0] & 0x1F) << 8) | b[1];
}

int ParsePackHeader(MpegStream* s) {
  uint8_t b[8];
  // The eight bytes after the pack code are decoded and then discarded; only a short read fails.
  if (fread(b, 1, 8, s->file) != 8) {
    s->at_eof = 1;
    return 0;
  }
  uint32_t high, low;
  double seconds;
  DecodeClockReference(b, &high, &low);
  ClockToSeconds(high, low, &seconds);
  (void)(DecodeMuxRate(b + 5) * 50);
  return 1;
}

int ParseSystemHeader(MpegStream* s) {
  uint32_t length;
  if (!read_u16(s->file, &length)) {
    s->at_eof = 1;
    return 0;
  }
  auto* h = static_cast<uint8_t*>(malloc(length + 1));
  if (!h) return 0;
  if (fread(h, 1, length, s->file) != length) {
    s->at_eof = 1;
    free(h);
    return 0;
  }
  // Stream entries are 3 bytes each, starting at byte 6 and running while the entry's first byte
  // has its top bit set. An id below 0xBC, other than 0xB8 or 0xB9, rejects the header. For audio
  // the last id seen wins, but for video the first one stays: entries E0 then E1 leave video_id at
  // E0.
  for (uint32_t at = 6; at + 3 <= length && (h[at] & 0x80); at += 3) {
    uint32_t id = h[at];
    if (id == 0xB8 || id == 0xB9 || (id >= 0xBC && id <= 0xBF)) continue;
    if (id < 0xBC) {
      free(h);
      return 0;
    }
    if (id <= 0xDF) {
      s->audio_id = id;
    } else if (id <= 0xEF) {
      if (s->video_id == 0 || s->video_id == id) s->video_id = id;
    } else {
      s->reserved_id = id;
    }
  }
  free(h);
  return 1;
}

int ParsePacket(int id, MpegStream* s) {
  // Returns 0 to keep reading packets, 1 to stop (end of data, end of file or no memory) and 2
  // once video payload was appended. Ids 0xFF and 0xFE are pseudo packets that no file holds.
  if (id == 0xFF) {
    // The end of the system stream: the last partial word and an end code,
    // counted as data, so the reader meets them before any end words.
    if (!make_room(s, 8)) return 1;
    uint32_t* at = s->word_ptr + s->words_left;
    if (s->leftover_count) *at++ = leftover_as_host_word(s);
    *at++ = 0x000001B9;
    s->words_left = static_cast<int32_t>(at - s->word_ptr);
    s->leftover_count = 0;
    s->leftover_word = 0;
    return 1;
  }
  if (id == 0xFE) {
    s->leftover_count = 0;
    s->leftover_word = 0;
    return 0;
  }
  uint32_t length;
  if (!read_u16(s->file, &length)) {
    s->at_eof = 1;
    return 1;
  }
  // Packets of streams the header did not choose are skipped whole; ids 0xBC to 0xBF are skipped
  // without a message.
  if (uint32_t(id) != s->audio_id && uint32_t(id) != s->video_id) {
    if (id < 0xBC || id > 0xBF) {
      fprintf(stderr, "\nUnknown packet type encountered. P'bly audio? (%x) at %d\n", id,
              static_cast<int>(ftell(s->file)));
    }
    skip_bytes(s->file, length);
    return 0;
  }
  // The packet header, counted against the packet's length: a header that
  // would run past its packet costs that packet and nothing more.
  long h = 0;
  auto next = [&](int* c) {
    if (h >= long(length)) return false;
    *c = getc(s->file);
    h++;
    if (*c == EOF) s->at_eof = 1;
    return *c != EOF;
  };
  int c;
  if (!next(&c)) return s->at_eof ? 1 : 0;
  // Stuffing bytes, which have their top bit set, are passed over.
  while (c & 0x80) {
    if (!next(&c)) return s->at_eof ? 1 : 0;
  }
  // A byte starting with bits 01 carries one more buffer byte, and the byte after it starts the
  // time stamps.
  if ((c & 0xC0) == 0x40) {
    int d;
    if (!next(&d) || !next(&c)) return s->at_eof ? 1 : 0;
  }
  // Bits 0010 mean a time stamp of 5 bytes (this one and 4 more), and bits 0011 mean two stamps
  // (this one and 9 more). For example, c = 0x21 reads 4 more bytes.
  int extra = (c & 0xF0) == 0x20 ? 4 : (c & 0xF0) == 0x30 ? 9 : 0;
  for (int i = 0; i < extra; i++) {
    int d;
    if (!next(&d)) return s->at_eof ? 1 : 0;
  }
  long payload = long(length) - h;
  if (payload <= 0) return 0;
  // The packet matched the audio id, so its payload is skipped.
  if (uint32_t(id) != s->video_id) {
    skip_bytes(s->file, payload);
    return 0;
  }
  if (!make_room(s, payload)) {
    skip_bytes(s->file, payload);
    return 1;
  }
  auto* base = reinterpret_cast<uint8_t*>(s->word_ptr);
  long write_at = long(s->words_left) * 4 + s->leftover_count;
  // The leftover bytes are written back in place, so the new payload continues them in memory.
  if (s->leftover_count) s->word_ptr[s->words_left] = s->leftover_word;
  size_t got = fread(base + write_at, 1, payload, s->file);
  if (long(got) < payload) {
    s->at_eof = 1;
    payload = static_cast<long>(got);
  }
  long whole = (payload + s->leftover_count) / 4;
  if (s->swap_words) {
    for (long i = 0; i < whole; i++) {
      s->word_ptr[s->words_left + i] = ntohl(s->word_ptr[s->words_left + i]);
    }
  }
  // Example: 10 words and 2 leftover bytes put write_at at 42. A payload of 7 bytes gives a total
  // of 49, so words 10 and 11 are swapped and counted, and word 12 is kept raw as the new 1-byte
  // leftover.
  long total = write_at + payload;
  s->leftover_count = static_cast<uint32_t>(total % 4);
  s->words_left = static_cast<int32_t>(total / 4);
  s->leftover_word = s->word_ptr[s->words_left];
  return 2;
}

// Returns 1 once video data or the end code was appended, otherwise 0. A code of 0 means the first
// start code has not been read yet.
int ReadSystemLayer(MpegStream* s, uint32_t code) {
  if (code == 0) {
    if (ReadSystemCode(&code, s) != 0) {
      if (s->at_eof) return 0;
      fputs("Unable to read initial pack start code\n", stderr);
      return 0;
    }
    if (s->at_eof) return 0;
  }
  // A pack header, then a system header, each followed by the next start code.
  struct header {
    uint32_t code;
    int (*parse)(MpegStream* s);
    const char* unread;
    const char* no_code_after;
  };
  static const header headers[] = {
      {0x1BA, ParsePackHeader, "Error in reading pack header\n", "Error in reading start code\n"},
      {0x1BB, ParseSystemHeader, "Error in reading system header\n",
       "Error in reading start code after system header\n"},
  };
  for (;;) {
    bool matched = false;
    for (const header& h : headers) {
      if (code != h.code) continue;
      matched = true;
      if (!h.parse(s)) {
        fputs(h.unread, stderr);
        return 0;
      }
      if (ReadSystemCode(&code, s) != 0) {
        fputs(h.no_code_after, stderr);
        return 0;
      }
    }
    // Codes 0x1BC to 0x1FF are packets, and they are parsed until one delivers video or a
    // non-packet code comes next.
    while ((code >> 8) == 1 && (code & 0xFF) >= 0xBC) {
      matched = true;
      int r = ParsePacket(static_cast<int>(code & 0xFF), s);
      if (r == 1) return 0;
      if (r == 2) return 1;
      if (ReadSystemCode(&code, s) != 0) {
        fputs("Error in start code after packet\n", stderr);
        return 0;
      }
    }
    if (code == 0x1B9) {
      // end_seen makes sure the final partial word and end code are appended only once, even if
      // more end codes follow.
      if (!s->end_seen) {
        ParsePacket(0xFF, s);
        s->end_seen = 1;
      }
      return 1;
    }
    // A code no header or packet matched sends the reader scanning to the next start code.
    if (!matched) {
      if (s->at_eof) return 0;
      fprintf(stderr, "\nNo match found for start code %08x in system layer, skipping\n", code);
      int found = ScanStartCode(s->file);
      if (found < 0) {
        s->at_eof = 1;
        return 0;
      }
      code = static_cast<uint32_t>(found);
    }
  }
}

int FillBitBuffer(MpegStream* s) {
  // system_layer 0 means a plain video stream and 1 means a system stream; any other value means
  // the kind is not known yet and is found from the first four bytes.
  if (s->system_layer == 0) {
    return ReadVideoWords(s->buffer_start, s->buffer_words_max, &s->words_left, &s->word_ptr, s);
  }
  if (s->system_layer == 1) {
    if (ReadSystemLayer(s, 0)) return 1;
    // A system stream cut short keeps its last partial word.
    if (s->at_eof && !s->end_seen && s->leftover_count) {
      if (make_room(s, 4)) {
        s->word_ptr[s->words_left++] = leftover_as_host_word(s);
        s->leftover_count = 0;
        s->leftover_word = 0;
        s->end_seen = 1;
        return 1;
      }
    }
    return 0;
  }
  s->swap_words = host_is_little_endian() ? 1 : 0;
  uint8_t b[4];
  if (fread(b, 1, 4, s->file) != 4) {
    s->at_eof = 1;
    return 0;
  }
  uint32_t code = get_be32(b);
  auto system_stream = [&](uint32_t first) {
    fputs("This is an MPEG System Layer Stream.  ", stderr);
    fputs("Audio is not played.\n", stderr);
    s->system_layer = 1;
    s->words_left = 0;
    s->word_ptr = s->buffer_start;
    return ReadSystemLayer(s, first);
  };
  if (code == 0x1BA || code == 0x1BB) return system_stream(code);
  if (code != 0x1B3) {
    fputs("Junk at start of stream, searching for start code\n", stderr);
    for (;;) {
      int found = ScanStartCode(s->file);
      if (found < 0) {
        s->at_eof = 1;
        return 0;
      }
      code = static_cast<uint32_t>(found);
      if (code == 0x1B3) break;
      if (code == 0x1BA || code == 0x1BB) return system_stream(code);
    }
  }
  s->system_layer = 0;
  // The sequence header code has already been consumed, so it is put back as the first word and
  // the file's words follow it (left = 1).
  s->buffer_start[0] = 0x000001B3;
  s->words_left = 1;
  s->word_ptr = s->buffer_start;
  int r = ReadVideoWords(s->buffer_start, s->buffer_words_max, &s->words_left, &s->word_ptr, s);
  s->word_ptr = s->buffer_start;
  // The sequence header code alone is data too.
  return 1 | r;
}

// Seeks only for a positive offset, then negates it so later calls skip the seek. It restarts
// counting and the bit buffer at that point.
void SeekToOffset(MpegStream* s) {
  if (s->seek_offset <= 0) return;
  int r = fseek(s->file, s->seek_offset, SEEK_SET);
  if (r != 0) {
    fprintf(stderr, "Error in seek (%d)\n", r);
    perror("mpgplayer");
  }
  s->seek_offset = -s->seek_offset;
  s->frame_count = 0;
  s->word_ptr = s->buffer_start;
  s->words_left = 0;
  s->bit_offset = 0;
  for (;;) {
    int code = ScanStartCode(s->file);
    if (code < 0) {
      // The end of the file ends this film, not the process.
      fprintf(stderr, "Hit EOF after seeking (offset %ld)\n", ftell(s->file));
      s->at_eof = 1;
      s->film_ended = 1;
      return;
    }
    if (s->system_layer == 0) {
      // In a video stream, decoding restarts at a sequence header or a group start, which becomes
      // the first word.
      if (code == 0x1B3 || code == 0x1B8) {
        s->buffer_start[0] = static_cast<uint32_t>(code);
        s->words_left = 1;
        s->cur_bits = s->buffer_start[0];
        return;
      }
    } else {
      ResetSystemState(s);
      // In a system stream, lower codes such as the pack code 0x1BA are passed over. From the
      // first packet on, the decoded bits are searched for a header or group start, dropping 8
      // bits per try, up to a million tries or the film's end.
      if (code >= 0x1BC) {
        ReadSystemLayer(s, static_cast<uint32_t>(code));
        s->cur_bits = s->words_left > 0 ? s->word_ptr[0] : 0;
        for (int tries = 0; tries < 1000000 && !s->film_ended; tries++) {
          SeekStartCode(s);
          uint32_t c = mpeg_show32(s);
          if (c == 0x1B3 || c == 0x1B8) return;
          mpeg_flush(s, 8);
        }
        return;
      }
    }
  }
}
