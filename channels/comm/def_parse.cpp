/*
 * Reads two text definition formats, a network file of process lines and a channel file of a
 * header and member lines, with a hand-written scanner and a recursive-descent parser. pars_begin
 * opens the file and resets the single shared reader_state, then queues the file kind as the first
 * token, which the grammar checks. cmyc_yyparse pulls tokens through cmyc_yylex, which maps
 * keywords, from cmlx_yylex, which scans line by line. Actions fill network configuration rows, or
 * the target channel and its members, as the grammar goes. Action errors are reported and flagged
 * while parsing continues; a syntax error stops the parse. Because all state is global, only one
 * file can be read at a time.
 */
#include "channels/comm/def_parse.h"

#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/net_config.h"
#include "support/util/data_type.h"
#include "support/util/def_reader.h"
#include "support/util/start_file.h"

namespace {

// The keyword tables use these same numbers. Network usage keywords occupy 275 to 284
// contiguously, and process_line tests that range.
enum Token : int {
  T_END = 0,
  T_TYPE = 260, T_SCOPE = 261, T_PROTOCOLS = 262, T_CONSUMERS = 263, T_PRODUCER = 264,
  T_NUMBER = 265, T_CHAR = 266, T_COMMA = 267, T_COLON = 268, T_LBRACKET = 269,
  T_RBRACKET = 270, T_STAR = 271, T_LBRACE = 272, T_RBRACE = 273, T_NEWLINE = 274,
  T_SESSION_Q = 275, T_ALL = 284,
  T_FLOAT = 285, T_NAME = 286, T_HOST = 287, T_STRING = 288, T_IDENT = 289,
  T_OTHER = 1000,
};

struct keyword {
  const char* text;
  int code;
};
constexpr keyword channel_keywords[] = {
    {"TYPE", 260}, {"SCOPE", 261}, {"PROTOCOLS", 262}, {"CONSUMERS", 263}, {"PRODUCER", 264},
};
// Every network keyword is accepted as a usage, but only ALL passes without error 77.
constexpr keyword network_keywords[] = {
    {"SESSION_Q", 275}, {"SESSION_F", 276}, {"LOCAL_Q", 277},     {"LOCAL_F", 278},
    {"AR_CALL", 279},   {"AR_RESP", 280},   {"INPUT_EVENT", 281}, {"CONTROL", 282},
    {"ANY", 283},       {"ALL", 284},
};

const char* network_keyword_text(int code) {
  for (const keyword& k : network_keywords) {
    if (k.code == code) return k.text;
  }
  return "";
}

// Reader state: one file at a time.
struct reader_state {
  // kind is PARS_CHANNEL_FILE or PARS_NETWORK_FILE. pending is a token returned before any
  // scanning; pars_begin sets it to kind.
  int kind = 0;
  int pending = 0;
  bool error = false;
  bool keywords = true;
  // pars_begin does not reset this, so it holds across files until set again.
  bool misalign_tolerant = false;
  Comm_Chan* channel = nullptr;
  Ncfg_Entry* row = nullptr;
  Comm_Member* member = nullptr;
  FILE* file = nullptr;
  std::string path;
  // The current logical line with its newline, and the scan position.
  std::string line;
  size_t pos = 0;
  bool line_loaded = false;
  bool at_end = false;
  // The reader forgets its line count when the file closes at its end; an
  // error met there names the file's last line.
  int last_line = 0;
  // The last token.
  int token = 0;
  std::string text;
  int64_t number = 0;
};
reader_state st;

bool word_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Definitions are freed only when a file was actually open.
void close_file() {
  if (st.file) {
    fclose(st.file);
    st.file = nullptr;
    me_free_definitions();
  }
}

// Longest match among NUMBER, FLOAT, IDENT/NAME and HOST from the position;
// equal lengths go to the earlier of them.
int scan_word(const std::string& s, size_t p, size_t* length) {
  // Run lengths are worked out for digits, for a float, for a word, and for a word with dots.
  size_t n = 0;
  while (p + n < s.size() && digit(s[p + n])) ++n;
  size_t f = 0;  // digits* '.' digits*, with at least one digit
  {
    size_t q = p, before = 0, after = 0;
    while (q < s.size() && digit(s[q])) ++q, ++before;
    if (q < s.size() && s[q] == '.') {
      ++q;
      while (q < s.size() && digit(s[q])) ++q, ++after;
      if (before + after > 0) f = q - p;
    }
  }
  size_t w = 0;
  while (p + w < s.size() && word_char(s[p + w])) ++w;
  size_t h = 0;
  bool point = false;
  while (p + h < s.size() && (word_char(s[p + h]) || s[p + h] == '.')) {
    if (s[p + h] == '.') point = true;
    ++h;
  }
  // A host length counts only when a dot appears, so a plain word never becomes T_HOST.
  if (!point) h = 0;
  // Traces: "3" is NUMBER, since the word length ties and does not beat it. "12.5x" is HOST of
  // length 5, beating the float "12.5". "1.2.3" is HOST. "." alone is HOST, because a float needs
  // a digit.
  size_t best = n;
  int token = n ? T_NUMBER : 0;
  if (f > best) best = f, token = T_FLOAT;
  if (w > best) {
    best = w;
    // A word starting with a letter is IDENT and may become a keyword. One starting with a digit
    // or underscore, such as "2ab" or "_x", is NAME.
    token = isalpha(static_cast<unsigned char>(s[p])) ? T_IDENT : T_NAME;
  }
  if (h > best) best = h, token = T_HOST;
  *length = best;
  return token;
}

// The next token of the current file (0 at its end).
int cmlx_yylex() {
  for (;;) {
    if (st.at_end) return T_END;
    if (!st.line_loaded) {
      const char* line = st.file ? me_read_line(st.file, true) : nullptr;
      if (!line) {
        st.at_end = true;
        // Kept before close_file, which forgets the line count, so syntax_error can still name the
        // last line.
        st.last_line = me_line_number();
        close_file();
        return T_END;
      }
      st.line = line;
      // The appended newline makes every line, including the last, end with a T_NEWLINE token.
      st.line += '\n';
      st.pos = 0;
      st.line_loaded = true;
    }
    const std::string& s = st.line;
    size_t& p = st.pos;
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\r')) ++p;
    if (p >= s.size()) {
      st.line_loaded = false;
      continue;
    }
    const char c = s[p];
    if (c == '\n') {
      ++p;
      st.line_loaded = false;
      st.text.clear();
      return T_NEWLINE;
    }
    size_t length = 0;
    if (int token = scan_word(s, p, &length); token && length) {
      st.text.assign(s, p, length);
      p += length;
      if (token == T_NUMBER) {
        // Saturates: a count or nickname this large is refused by its action,
        // never wrapped into a small one.
        int64_t v = 0;
        for (char d : st.text) {
          // The check keeps v * 10 + 9 within int64_t. Past it the value sticks at INT64_MAX,
          // which the nickname and dimension checks refuse.
          v = v > (INT64_MAX - 9) / 10 ? INT64_MAX : v * 10 + (d - '0');
        }
        st.number = v;
      }
      return token;
    }
    if (c == '"') {
      const size_t close = s.find('"', p + 1);
      // A string must close on the same line, and its text keeps both quotes. An unclosed quote is
      // reported as a bad character.
      if (close != std::string::npos && s.find('\n', p + 1) > close) {
        st.text.assign(s, p, close - p + 1);
        p = close + 1;
        return T_STRING;
      }
    }
    // Exactly one word character between single quotes. The token's number is that character's
    // code.
    if (c == '\'' && p + 2 < s.size() && word_char(s[p + 1]) && s[p + 2] == '\'') {
      st.text.assign(s, p, 3);
      st.number = s[p + 1];
      p += 3;
      return T_CHAR;
    }
    // Any other character is consumed, reported as error 61, and scanning goes on with the next
    // character. st.error is not set here.
    ++p;
    switch (c) {
      case ',': return T_COMMA;
      case ':': return T_COLON;
      case '[': return T_LBRACKET;
      case ']': return T_RBRACKET;
      case '*': return T_STAR;
      case '{': return T_LBRACE;
      case '}': return T_RBRACE;
      default: break;
    }
    const char bad[2] = {c, '\0'};
    char detail[512];
    snprintf(detail, sizeof detail, "Bad character [%s] in file %s, line %d",
             c ? bad : "\\x00", st.path.c_str(), me_line_number());
    comm_error("cmlx_yylex", 61, detail);
  }
}

int cmyc_yylex() {
  if (st.pending) {
    const int t = st.pending;
    st.pending = 0;
    return t;
  }
  int t = cmlx_yylex();
  // Only letter-led words can be keywords, matched exactly and case-sensitively against the set
  // for the file kind.
  if (t == T_IDENT && st.keywords) {
    if (st.kind == PARS_CHANNEL_FILE) {
      for (const keyword& k : channel_keywords) {
        if (st.text == k.text) t = k.code;
      }
    } else {
      for (const keyword& k : network_keywords) {
        if (st.text == k.text) t = k.code;
      }
    }
  }
  return t;
}

// ---- actions ----------------------------------------------------------------

void action_error(int code, const char* argument) {
  comm_error("pars", code, argument);
  // Marks the file as failed but lets the parse continue, so later errors are reported too.
  st.error = true;
}

const char* member_context() {
  return error_context_text(st.channel ? st.channel->name.c_str() : "",
                            st.member ? st.member->name.c_str() : "");
}

void define_process(const std::string& name, int64_t nickname, const std::string& host) {
  st.row = nullptr;
  // Checked before ncfg_row so no row outside the table is touched.
  if (nickname < 0 || nickname >= NCFG_MAX_PROCS) {
    action_error(74, name.c_str());
    return;
  }
  Ncfg_Entry* row = ncfg_row(static_cast<int>(nickname));
  // A nickname already taken is refused and st.row stays null, so that line's ports are ignored.
  if (row->process_name[0]) {
    action_error(8, std::to_string(nickname).c_str());
    return;
  }
  if (name.size() > 255 || host.size() > 255) {
    action_error(75, (name.size() > 255 ? name : host).c_str());
    return;
  }
  snprintf(row->process_name, sizeof row->process_name, "%s", name.c_str());
  snprintf(row->host, sizeof row->host, "%s", host.c_str());
  // Cleared so a line with no accepted TCP port leaves the row without one.
  row->port_name[0] = '\0';
  row->nickname = static_cast<uint8_t>(nickname);
  st.row = row;
  // Counts only rows that were accepted.
  ncfg_add_count(1);
}

void tcp_port(const std::string& port) {
  if (port.size() > 255) {
    action_error(75, port.c_str());
    return;
  }
  // Each accepted port overwrites the last, so with several the last TCP one stays.
  if (st.row) snprintf(st.row->port_name, sizeof st.row->port_name, "%s", port.c_str());
}

void add_user(bool consumer, const std::string& name) {
  if (!st.channel) return;
  // Consumers are added as CHAN_BR and the producer as CHAN_BW, both by process name.
  chan_control(st.channel, consumer ? CHAN_BR : CHAN_BW, CHAN_NICK_BY_NAME, name.c_str(), 1);
}

void begin_member(const std::string& name) {
  st.member = nullptr;
  Comm_Chan* ch = st.channel;
  if (!ch) return;
  // A repeated member name is refused and st.member stays null, so that line's dimensions and type
  // are skipped.
  if (ch->member_table.count(name)) {
    st.member = nullptr;
    action_error(29, error_context_text(ch->name.c_str(), name.c_str()));
    return;
  }
  auto* m = new Comm_Member;
  m->name = name;
  // Appending at the tail keeps members in file order, and member_table gives lookup by name.
  Comm_Member** tail = &ch->first_member;
  while (*tail) tail = &(*tail)->next;
  *tail = m;
  ch->member_table[name] = m;
  ++ch->member_count;
  st.member = m;
}

void add_dimension(int64_t value) {
  if (!st.member) return;
  // Each dimension must be 1 to INT32_MAX, with at most CHAN_MAX_DIMS of them. An empty "[]"
  // arrives as -1 and is refused.
  if (value <= 0 || value > INT32_MAX || st.member->ndims >= CHAN_MAX_DIMS) {
    action_error(69, member_context());
    return;
  }
  st.member->dims[st.member->ndims++] = static_cast<int32_t>(value);
}

void set_member_type(const std::string& name) {
  Comm_Member* m = st.member;
  Comm_Chan* ch = st.channel;
  if (!m || !ch) return;
  const int code = data_type_code(name.c_str());
  if (code < 0) {
    action_error(34, member_context());
    return;
  }
  m->type = code;
  const int size = data_type_size(code);
  // The current block length is where the member would start. For example, 12 % 8 is 4, so an
  // 8-byte type there is misaligned. Tolerant mode reports it but lays the member out anyway.
  if (ch->block_length % size != 0) {
    comm_error("pars_set_member_data_type", 31, member_context());
    if (!st.misalign_tolerant) {
      st.error = true;
      return;
    }
  }
  if (!chan_member_layout(ch, m)) st.error = true;
}

// ---- parser -----------------------------------------------------------------

struct parser {
  int look = 0;

  void next() { look = cmyc_yylex(); }
  bool is_word() const { return look == T_NAME || look == T_IDENT; }

  int syntax_error() {
    // The message shows the line only up to the scan position, without its newline.
    std::string so_far = st.line.substr(0, std::min(st.pos, st.line.size()));
    if (!so_far.empty() && so_far.back() == '\n') so_far.pop_back();
    char detail[1024];
    snprintf(detail, sizeof detail, "file %s, line %d :\"%s\"", st.path.c_str(),
             st.at_end ? st.last_line : me_line_number(),
             so_far.c_str());
    comm_error("cmyc_yyparse", 71, detail);
    return 1;
  }

  // Accepts one token of the given code; false after a syntax error.
  bool expect(int code) {
    // On a mismatch nothing is consumed. Callers turn false into a syntax error.
    if (look != code) return false;
    next();
    return true;
  }
  bool word(std::string* out) {
    if (!is_word()) return false;
    *out = st.text;
    next();
    return true;
  }

  // A header value that must be one of the words: the channel's field takes
  // the word's value; another word is reported under the key and leaves it.
  void header_choice(Comm_Chan* ch, const std::string& value, const char* key, int code, int32_t Comm_Chan::*field,
                     std::initializer_list<std::pair<const char*, int32_t>> words) {
    for (const auto& [text, v] : words) {
      if (value != text) continue;
      // With no channel the value is still checked and reported.
      if (ch) ch->*field = v;
      return;
    }
    action_error(code, error_context_text(ch ? ch->name.c_str() : "", key));
  }

  int network_file() {
    next();
    // The first token is the queued file kind. A file without a first word is a syntax error.
    if (look != PARS_NETWORK_FILE) return syntax_error();
    next();
    if (!is_word()) return syntax_error();
    while (look != T_END) {
      if (!process_line()) return syntax_error();
    }
    return 0;
  }

  bool process_line() {
    std::string name, host;
    if (!word(&name)) return false;
    // The nickname must be a bare number; a float or dotted token fails the line.
    if (look != T_NUMBER) return false;
    const int64_t nickname = st.number;
    next();
    if (!(is_word() || look == T_HOST)) return false;
    host = st.text;
    next();
    // The row is defined before the ports so tcp_port writes into it.
    define_process(name, nickname, host);
    for (;;) {
      std::string port, protocol;
      // A port without ":protocol" is taken as TCP.
      if (!word(&port)) return false;
      if (look == T_COLON) {
        next();
        if (!word(&protocol)) return false;
        if (protocol != "TCP") {
          action_error(76, protocol.c_str());
        } else {
          tcp_port(port);
        }
      } else {
        tcp_port(port);
      }
      if (look != T_COMMA) break;
      next();
    }
    // A usage line is KEYWORD:protocol: followed by '*' or a process list. Only "ALL:TCP:*" passes
    // clean; each named process is reported as error 78.
    while (look >= T_SESSION_Q && look <= T_ALL) {
      const int usage = look;
      next();
      std::string protocol;
      if (!expect(T_COLON) || !word(&protocol) || !expect(T_COLON)) return false;
      if (usage != T_ALL) {
        action_error(77, network_keyword_text(usage));
      } else if (protocol != "TCP") {
        action_error(76, protocol.c_str());
      }
      if (look == T_STAR) {
        next();
      } else {
        std::string process;
        if (!word(&process)) return false;
        for (;;) {
          char detail[400];
          snprintf(detail, sizeof detail, "Cannot add process \"%.300s\" to protocol",
                   process.c_str());
          action_error(78, detail);
          if (look != T_COMMA) break;
          next();
          if (!word(&process)) return false;
        }
      }
    }
    // Every process line must end at its newline.
    return expect(T_NEWLINE);
  }

  int channel_file() {
    next();
    if (look != PARS_CHANNEL_FILE) return syntax_error();
    next();
    Comm_Chan* ch = st.channel;
    // header
    std::string value;
    // SCOPE must come first and its value must be a letter-led word.
    if (!expect(T_SCOPE) || look != T_IDENT) return syntax_error();
    value = st.text;
    next();
    if (!expect(T_NEWLINE)) return syntax_error();
    header_choice(ch, value, "SCOPE", 26, &Comm_Chan::scope, {{"SESSION", CHAN_SESSION}, {"LOCAL", CHAN_LOCAL}});
    if (look == T_CONSUMERS) {
      next();
      if (look == T_STAR) {
        next();
        if (!expect(T_NEWLINE)) return syntax_error();
        // '*' marks any consumer and names none.
        if (ch) ch->any_consumer = 1;
      } else {
        std::string user;
        if (!word(&user)) return syntax_error();
        add_user(true, user);
        while (look == T_COMMA) {
          next();
          if (!word(&user)) return syntax_error();
          add_user(true, user);
        }
        if (!expect(T_NEWLINE)) return syntax_error();
      }
    }
    if (look == T_PRODUCER) {
      next();
      std::string user;
      if (!word(&user)) return syntax_error();
      if (!expect(T_NEWLINE)) return syntax_error();
      add_user(false, user);
    }
    if (look == T_PROTOCOLS) {
      next();
      for (;;) {
        std::string a, b;
        if (!word(&a) || !expect(T_COLON) || !word(&b)) return syntax_error();
        if (look != T_COMMA) break;
        next();
      }
      if (!expect(T_NEWLINE)) return syntax_error();
      // A protocol list is parsed, then reported as error 70 without marking the file as failed.
      comm_error("pars_init_protocol_list", 70, ch ? ch->name.c_str() : "");
    }
    if (look != T_TYPE) return syntax_error();
    next();
    if (look != T_IDENT) return syntax_error();
    value = st.text;
    // Keywords end with the header: the first member may be named like one.
    st.keywords = false;
    next();
    if (look != T_NEWLINE) return syntax_error();
    header_choice(ch, value, "TYPE", 27, &Comm_Chan::type, {{"FAST", CHAN_FAST}, {"QUEUED", CHAN_QUEUED}});
    next();
    // A channel with no member lines is a syntax error.
    if (look == T_END) return syntax_error();
    while (look != T_END) {
      if (!member_line()) return syntax_error();
    }
    return 0;
  }

  bool member_line() {
    std::string name;
    if (!word(&name)) return false;
    begin_member(name);
    if (look == T_NUMBER) {
      // A single count such as "v 3 F" gives one dimension of 3.
      add_dimension(st.number);
      next();
    } else {
      // The written dimensions are added last first: innermost first.
      int64_t values[64];
      int count = 0;
      if (look != T_LBRACKET) return false;
      while (look == T_LBRACKET) {
        next();
        // A missing number stays -1, which add_dimension refuses.
        int64_t v = -1;
        if (look == T_NUMBER) {
          v = st.number;
          next();
        }
        if (!expect(T_RBRACKET)) return false;
        // Beyond what any member can hold; the count alone is refused.
        if (count < 64) values[count] = v;
        ++count;
      }
      // "[2][3]" stores {2, 3} and adds 3 then 2, so dims are {3, 2}. Element (1, 2) then sits at
      // 2 + 1 * 3 = 5.
      for (int i = std::min(count, 64) - 1; i >= 0; --i) add_dimension(values[i]);
      // Only the first 64 are kept. One extra -1 then makes the count itself an error.
      if (count > 64) add_dimension(-1);
    }
    if (look != T_IDENT) return false;
    const std::string type = st.text;
    next();
    if (look != T_NEWLINE) return false;
    // The type is set after the dimensions, since the layout needs both.
    set_member_type(type);
    next();
    return true;
  }
};

}  // namespace

bool pars_begin(int kind, const char* path, Comm_Chan* target) {
  close_file();
  st.path = path ? path : "";
  // The file may be named by a peer: a pipe, a device or a huge file there
  // must not hold the whole loop.
  const int fd = path ? kx_open_regular_file(path, kx_file_rules{.outcome = "it is not read"}) : -1;
  st.file = fd >= 0 ? fdopen(fd, "r") : nullptr;
  // If fdopen fails, the descriptor is closed here so it is not lost.
  if (fd >= 0 && !st.file) close(fd);
  if (!st.file) {
    comm_error("pars_begin", 30, st.path.c_str());
    return false;
  }
  st.kind = kind;
  st.pending = kind;
  st.error = false;
  st.keywords = true;
  // Only channel files fill a channel; network files fill configuration rows.
  st.channel = kind == PARS_CHANNEL_FILE ? target : nullptr;
  st.row = nullptr;
  st.member = nullptr;
  st.line.clear();
  st.pos = 0;
  st.line_loaded = false;
  st.at_end = false;
  st.last_line = 0;
  return true;
}

int cmyc_yyparse() {
  parser p;
  return st.kind == PARS_NETWORK_FILE ? p.network_file() : p.channel_file();
}

bool pars_had_error() { return st.error; }
FILE* cmls_file() { return st.file; }
void cmls_close() { close_file(); }
const char* cmls_file_name() { return st.path.c_str(); }
void pars_set_misalign_tolerant(bool on) { st.misalign_tolerant = on; }
void pars_set_channel(Comm_Chan* channel) { st.channel = channel; }

bool pars_read_file(int kind, const char* path, Comm_Chan* target) {
  if (!pars_begin(kind, path, target)) return false;
  const int result = cmyc_yyparse();
  // Success needs both a clean parse and no action error.
  const bool ok = result == 0 && !pars_had_error();
  close_file();
  // Cleared after the file closes so no pointer into the caller's channel outlives the read.
  st.channel = nullptr;
  st.member = nullptr;
  st.row = nullptr;
  return ok;
}
