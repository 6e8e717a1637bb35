#include "support/util/regexp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/util/msg.h"

// A node is an opcode byte, a 16-bit offset to the next node (high byte
// first; 0 for none; counted backwards for BACK), and for EXACTLY, ANYOF and
// ANYBUT a terminated string operand.

namespace {

enum opcode : unsigned char {
  END = 0,
  BOL = 1,
  EOL = 2,
  ANY = 3,
  ANYOF = 4,
  ANYBUT = 5,
  BRANCH = 6,
  BACK = 7,
  EXACTLY = 8,
  NOTHING = 9,
  STAR = 10,
  PLUS = 11,
  OPEN = 20,   // + group number
  CLOSE = 30,  // + group number
};

constexpr unsigned char MAGIC = 0234;
constexpr long MAX_PROGRAM = 32767;  // offsets are 16-bit
const char META[] = "^$.[()|?+*\\";

// Flags of a parsed element.
enum {
  WORST = 0,
  HASWIDTH = 1,  // cannot match the empty string
  SIMPLE = 2,    // matches exactly one character
  SPSTART = 4,   // starts with a repetition
};

using node = unsigned char*;

bool is_mult(char c) { return c == '*' || c == '+' || c == '?'; }

const char* operand_text(const unsigned char* n) { return reinterpret_cast<const char*>(n + 3); }

template <typename P>
P next_node(P n) {
  const int offset = (n[1] << 8) | n[2];
  if (offset == 0) return nullptr;
  return n[0] == BACK ? n - offset : n + offset;
}

// ---------------------------------------------------------------- compiler

// The sizing pass emits into this dummy and only counts bytes.
unsigned char dummy_node[3];

struct compiler {
  const char* parse;
  int groups;          // next group number
  unsigned char* code; // null in the sizing pass
  long size;
};

node emit_node(compiler& c, unsigned char op) {
  if (c.code == nullptr) {
    c.size += 3;
    return dummy_node;
  }
  node n = c.code;
  n[0] = op;
  n[1] = n[2] = 0;
  c.code += 3;
  return n;
}

void emit_byte(compiler& c, unsigned char b) {
  if (c.code == nullptr) {
    c.size++;
  } else {
    *c.code++ = b;
  }
}

// Moves everything from where up by one node and puts op there.
void insert_node(compiler& c, unsigned char op, node where) {
  if (c.code == nullptr) {
    c.size += 3;
    return;
  }
  memmove(where + 3, where, static_cast<size_t>(c.code - where));
  c.code += 3;
  where[0] = op;
  where[1] = where[2] = 0;
}

// Points the last node of the chain that starts at n to target.
void set_tail(node n, node target) {
  if (n == dummy_node) return;
  for (node next = next_node(n); next != nullptr; next = next_node(n)) n = next;
  const long offset = n[0] == BACK ? n - target : target - n;
  n[1] = static_cast<unsigned char>((offset >> 8) & 0xFF);
  n[2] = static_cast<unsigned char>(offset & 0xFF);
}

// The same for the chain in a BRANCH's operand; nothing for other nodes.
void set_operand_tail(node n, node target) {
  if (n == nullptr || n == dummy_node || n[0] != BRANCH) return;
  set_tail(n + 3, target);
}

node parse_expression(compiler& c, bool paren, int* flags);

node parse_atom(compiler& c, int* flags) {
  *flags = WORST;
  node ret = nullptr;
  switch (*c.parse++) {
    case '^':
      ret = emit_node(c, BOL);
      break;
    case '$':
      ret = emit_node(c, EOL);
      break;
    case '.':
      ret = emit_node(c, ANY);
      *flags |= HASWIDTH | SIMPLE;
      break;
    case '[': {
      if (*c.parse == '^') {
        ret = emit_node(c, ANYBUT);
        c.parse++;
      } else {
        ret = emit_node(c, ANYOF);
      }
      if (*c.parse == ']' || *c.parse == '-') emit_byte(c, static_cast<unsigned char>(*c.parse++));
      while (*c.parse != '\0' && *c.parse != ']') {
        if (*c.parse != '-') {
          emit_byte(c, static_cast<unsigned char>(*c.parse++));
          continue;
        }
        c.parse++;
        if (*c.parse == ']' || *c.parse == '\0') {
          emit_byte(c, '-');
          continue;
        }
        // The range's first character was emitted already.
        int from = static_cast<unsigned char>(c.parse[-2]) + 1;
        const int to = static_cast<unsigned char>(*c.parse);
        if (from > to + 1) {
          regexp_error(kx_msg_lookup(80, 15, "invalid [] range"));
          return nullptr;
        }
        for (; from <= to; from++) emit_byte(c, static_cast<unsigned char>(from));
        c.parse++;
      }
      emit_byte(c, '\0');
      if (*c.parse != ']') {
        regexp_error(kx_msg_lookup(80, 16, "unmatched []"));
        return nullptr;
      }
      c.parse++;
      *flags |= HASWIDTH | SIMPLE;
      break;
    }
    case '(': {
      int inner;
      ret = parse_expression(c, true, &inner);
      if (ret == nullptr) return nullptr;
      *flags |= inner & (HASWIDTH | SPSTART);
      break;
    }
    case '\0':
    case '|':
    case ')':
      // The branch parser stops before these, so this is a parser fault.
      regexp_error(kx_msg_lookup(80, 17, "internal urp"));
      return nullptr;
    case '?':
    case '+':
    case '*':
      regexp_error(kx_msg_lookup(80, 18, "?+* follows nothing"));
      return nullptr;
    case '\\':
      if (*c.parse == '\0') {
        regexp_error(kx_msg_lookup(80, 19, "trailing \\"));
        return nullptr;
      }
      ret = emit_node(c, EXACTLY);
      emit_byte(c, static_cast<unsigned char>(*c.parse++));
      emit_byte(c, '\0');
      *flags |= HASWIDTH | SIMPLE;
      break;
    default: {
      c.parse--;
      size_t length = strcspn(c.parse, META);
      if (length == 0) {
        regexp_error(kx_msg_lookup(80, 20, "internal disaster"));
        return nullptr;
      }
      // A repetition applies to the run's last character only.
      if (length > 1 && is_mult(c.parse[length])) length--;
      *flags |= HASWIDTH;
      if (length == 1) *flags |= SIMPLE;
      ret = emit_node(c, EXACTLY);
      while (length-- > 0) emit_byte(c, static_cast<unsigned char>(*c.parse++));
      emit_byte(c, '\0');
      break;
    }
  }
  return ret;
}

node parse_piece(compiler& c, int* flags) {
  int atom_flags;
  node ret = parse_atom(c, &atom_flags);
  if (ret == nullptr) return nullptr;
  const char op = *c.parse;
  if (!is_mult(op)) {
    *flags = atom_flags;
    return ret;
  }
  if (!(atom_flags & HASWIDTH) && op != '?') {
    regexp_error(kx_msg_lookup(80, 13, "*+ operand could be empty"));
    return nullptr;
  }
  *flags = op != '+' ? (WORST | SPSTART) : (WORST | HASWIDTH);
  if (op == '*' && (atom_flags & SIMPLE)) {
    insert_node(c, STAR, ret);
  } else if (op == '*') {
    // A loop: BRANCH(operand, BACK to the BRANCH) then BRANCH(NOTHING).
    insert_node(c, BRANCH, ret);
    set_operand_tail(ret, emit_node(c, BACK));
    set_operand_tail(ret, ret);
    set_tail(ret, emit_node(c, BRANCH));
    set_tail(ret, emit_node(c, NOTHING));
  } else if (op == '+' && (atom_flags & SIMPLE)) {
    insert_node(c, PLUS, ret);
  } else if (op == '+') {
    // The operand, then BRANCH(BACK to the operand) or BRANCH(NOTHING).
    node loop = emit_node(c, BRANCH);
    set_tail(ret, loop);
    set_tail(emit_node(c, BACK), ret);
    set_tail(loop, emit_node(c, BRANCH));
    set_tail(ret, emit_node(c, NOTHING));
  } else {
    // '?': BRANCH(operand) or BRANCH(NOTHING).
    insert_node(c, BRANCH, ret);
    set_tail(ret, emit_node(c, BRANCH));
    node nothing = emit_node(c, NOTHING);
    set_tail(ret, nothing);
    set_operand_tail(ret, nothing);
  }
  c.parse++;
  if (is_mult(*c.parse)) {
    regexp_error(kx_msg_lookup(80, 14, "nested *?+"));
    return nullptr;
  }
  return ret;
}

node parse_branch(compiler& c, int* flags) {
  *flags = WORST;
  node ret = emit_node(c, BRANCH);
  node chain = nullptr;
  while (*c.parse != '\0' && *c.parse != '|' && *c.parse != ')') {
    int piece_flags;
    node latest = parse_piece(c, &piece_flags);
    if (latest == nullptr) return nullptr;
    *flags |= piece_flags & HASWIDTH;
    if (chain == nullptr) {
      *flags |= piece_flags & SPSTART;
    } else {
      set_tail(chain, latest);
    }
    chain = latest;
  }
  if (chain == nullptr) emit_node(c, NOTHING);
  return ret;
}

// The top level (paren false) or a parenthesised expression; every branch's
// end is tied to one node after them all, END or CLOSE.
node parse_expression(compiler& c, bool paren, int* flags) {
  *flags = HASWIDTH;
  node ret = nullptr;
  int group = 0;
  if (paren) {
    if (c.groups >= REGEXP_NSUBEXP) {
      regexp_error(kx_msg_lookup(80, 10, "too many ()"));
      return nullptr;
    }
    group = c.groups++;
    ret = emit_node(c, static_cast<unsigned char>(OPEN + group));
  }
  for (;;) {
    int branch_flags;
    node br = parse_branch(c, &branch_flags);
    if (br == nullptr) return nullptr;
    if (ret == nullptr) {
      ret = br;
    } else {
      set_tail(ret, br);
    }
    if (!(branch_flags & HASWIDTH)) *flags &= ~HASWIDTH;
    *flags |= branch_flags & SPSTART;
    if (*c.parse != '|') break;
    c.parse++;
  }
  node ender = emit_node(c, static_cast<unsigned char>(paren ? CLOSE + group : END));
  set_tail(ret, ender);
  for (node br = ret; br != nullptr && br != dummy_node; br = next_node(br)) set_operand_tail(br, ender);
  if (paren) {
    if (*c.parse != ')') {
      regexp_error(kx_msg_lookup(80, 11, "unmatched ()"));
      return nullptr;
    }
    c.parse++;
  } else if (*c.parse != '\0') {
    if (*c.parse == ')') {
      regexp_error(kx_msg_lookup(80, 11, "unmatched ()"));
    } else {
      regexp_error(kx_msg_lookup(80, 12, "junk on end"));
    }
    return nullptr;
  }
  return ret;
}

// Fills in what lets the matcher skip hopeless positions.
void find_shortcuts(regexp* r, int flags, long program_size) {
  r->start_char = 0;
  r->anchored = 0;
  r->must = nullptr;
  r->must_length = 0;
  const unsigned char* scan = r->program + 1;
  const unsigned char* after = next_node(scan);
  if (after == nullptr || after[0] != END) return;  // more than one top-level branch
  scan += 3;
  if (scan[0] == EXACTLY) {
    r->start_char = operand_text(scan)[0];
  } else if (scan[0] == BOL) {
    r->anchored = 1;
  }
  if (!(flags & SPSTART)) return;
  // Only the top-level sequence is walked: a text inside an alternative or a
  // group is not required by every match.
  const char* longest = nullptr;
  size_t length = 0;
  for (long steps = 0; scan != nullptr && steps < program_size; scan = next_node(scan), ++steps) {
    if (scan[0] == EXACTLY && strlen(operand_text(scan)) >= length) {
      longest = operand_text(scan);
      length = strlen(longest);
    }
  }
  r->must = longest;
  r->must_length = static_cast<int>(length);
}

// ----------------------------------------------------------------- matcher

// Work allowed for one regexp_execute: far beyond what any event pattern
// needs, small enough that a hostile subject cannot stall the GUI thread.
constexpr long MAX_STEPS = 4L << 20;
constexpr size_t MAX_CHOICES = 1u << 20;

enum choice_kind : unsigned char { ALTERNATIVE, REPEAT, RESTORE };

// A place to go back to when the path ahead fails.
struct choice {
  const unsigned char* scan;  // ALTERNATIVE: the BRANCH to try; REPEAT: the node after
  const char* position;       // input position (REPEAT: where the run began)
  int32_t count;              // REPEAT: the next count to try; RESTORE: slot 0..19
  int16_t min;
  unsigned char kind;
  char next_char;  // REPEAT: the character that must follow, or 0
};

struct matcher {
  regexp* prog;
  const char* bol;
  long steps;
  bool abandoned;
  choice* stack;  // kept between matches
  size_t capacity;
  size_t depth;
};

matcher m;

bool push(const choice& ch) {
  if (m.depth == m.capacity) {
    if (m.capacity >= MAX_CHOICES) return false;
    const size_t grown = m.capacity ? m.capacity * 2 : 256;
    auto* bigger = static_cast<choice*>(realloc(m.stack, grown * sizeof(choice)));
    if (bigger == nullptr) return false;
    m.stack = bigger;
    m.capacity = grown;
  }
  m.stack[m.depth++] = ch;
  return true;
}

const char** slot(int index) {
  return index < REGEXP_NSUBEXP ? &m.prog->startp[index] : &m.prog->endp[index - REGEXP_NSUBEXP];
}

// How many times in a row the simple node p matches from position s; -1 for
// a node that is not simple.
long repeat_count(const unsigned char* p, const char* s) {
  const char* operand = operand_text(p);
  const char* start = s;
  switch (p[0]) {
    case ANY:
      return static_cast<long>(strlen(s));
    case EXACTLY:
      while (*s != '\0' && *s == operand[0]) s++;
      break;
    case ANYOF:
      while (*s != '\0' && strchr(operand, *s) != nullptr) s++;
      break;
    case ANYBUT:
      while (*s != '\0' && strchr(operand, *s) == nullptr) s++;
      break;
    default:
      return -1;
  }
  return s - start;
}

// The largest count from count down to min after which next_char follows;
// below min when none.
long fit_count(const char* base, long count, int min, char next_char) {
  if (next_char != '\0') {
    while (count >= min && base[count] != next_char) count--;
  }
  return count;
}

enum class outcome { match, no_match, error };

outcome abandon() {
  m.abandoned = true;
  return outcome::error;
}

// Runs the program from its first node at input; on a match *end is where it
// ended.
outcome run(const char* input, const char** end) {
  m.depth = 0;
  const unsigned char* scan = m.prog->program + 1;
  for (;;) {
    bool failed = false;
    if (++m.steps > MAX_STEPS) return abandon();
    if (scan == nullptr) {
      regexp_error(kx_msg_lookup(80, 4, "corrupted pointers"));
      return outcome::error;
    }
    const unsigned char* next = next_node(scan);
    const unsigned char op = scan[0];
    switch (op) {
      case BOL:
        failed = input != m.bol;
        break;
      case EOL:
        failed = *input != '\0';
        break;
      case ANY:
        if (*input == '\0') {
          failed = true;
        } else {
          input++;
        }
        break;
      case EXACTLY: {
        const char* text = operand_text(scan);
        const size_t length = strlen(text);
        if (*text != *input || strncmp(text, input, length) != 0) {
          failed = true;
        } else {
          input += length;
        }
        break;
      }
      case ANYOF:
      case ANYBUT: {
        const bool in_set = *input != '\0' && strchr(operand_text(scan), *input) != nullptr;
        if (*input == '\0' || in_set != (op == ANYOF)) {
          failed = true;
        } else {
          input++;
        }
        break;
      }
      case NOTHING:
      case BACK:
        break;
      case BRANCH:
        // A lone BRANCH offers no choice.
        if (next != nullptr && next[0] == BRANCH && !push({next, input, 0, 0, ALTERNATIVE, 0})) return abandon();
        next = scan + 3;
        break;
      case STAR:
      case PLUS: {
        const int min = op == STAR ? 0 : 1;
        const char next_char = next != nullptr && next[0] == EXACTLY ? operand_text(next)[0] : '\0';
        const long count = repeat_count(scan + 3, input);
        if (count < 0) {
          regexp_error(kx_msg_lookup(80, 5, "internal foulup"));
          return outcome::error;
        }
        const long fit = fit_count(input, count, min, next_char);
        // The characters scanned are work as well as the nodes run: nested
        // repeats over a long subject can otherwise take seconds below the
        // step bound.
        m.steps += count + (count - fit);
        if (fit < min) {
          failed = true;
          break;
        }
        if (fit > min &&
            !push({next, input, static_cast<int32_t>(fit - 1), static_cast<int16_t>(min), REPEAT, next_char})) {
          return abandon();
        }
        input += fit;
        break;
      }
      case END:
        *end = input;
        return outcome::match;
      default:
        if (op >= OPEN && op < OPEN + REGEXP_NSUBEXP) {
          const int index = op - OPEN;
          if (!push({nullptr, m.prog->startp[index], index, 0, RESTORE, 0})) return abandon();
          m.prog->startp[index] = input;
        } else if (op >= CLOSE && op < CLOSE + REGEXP_NSUBEXP) {
          const int index = op - CLOSE;
          if (!push({nullptr, m.prog->endp[index], REGEXP_NSUBEXP + index, 0, RESTORE, 0})) return abandon();
          m.prog->endp[index] = input;
        } else {
          regexp_error(kx_msg_lookup(80, 3, "memory corruption"));
          return outcome::error;
        }
        break;
    }
    if (!failed) {
      scan = next;
      continue;
    }
    // Back to the latest choice, undoing the group marks recorded since.
    for (;;) {
      if (m.depth == 0) return outcome::no_match;
      if (++m.steps > MAX_STEPS) return abandon();
      const choice ch = m.stack[--m.depth];
      if (ch.kind == RESTORE) {
        *slot(ch.count) = ch.position;
        continue;
      }
      if (ch.kind == ALTERNATIVE) {
        input = ch.position;
        const unsigned char* following = next_node(ch.scan);
        if (following != nullptr && following[0] == BRANCH &&
            !push({following, input, 0, 0, ALTERNATIVE, 0})) {
          return abandon();
        }
        scan = ch.scan + 3;
        break;
      }
      const long fit = fit_count(ch.position, ch.count, ch.min, ch.next_char);
      m.steps += ch.count - fit;
      if (fit < ch.min) continue;
      if (fit > ch.min && !push({ch.scan, ch.position, static_cast<int32_t>(fit - 1), ch.min, REPEAT, ch.next_char})) {
        return abandon();
      }
      input = ch.position + fit;
      scan = ch.scan;
      break;
    }
  }
}

outcome try_at(const char* position) {
  for (int i = 0; i < REGEXP_NSUBEXP; ++i) {
    m.prog->startp[i] = nullptr;
    m.prog->endp[i] = nullptr;
  }
  const char* end = nullptr;
  const outcome o = run(position, &end);
  if (o == outcome::match) {
    m.prog->startp[0] = position;
    m.prog->endp[0] = end;
  }
  return o;
}

}  // namespace

void regexp_error(const char* message) { KX_MSG_FATAL(79, 1, "regexp(3): %s", message); }

regexp* regexp_compile(const char* pattern) {
  if (pattern == nullptr) {
    regexp_error(kx_msg_lookup(80, 7, "NULL argument"));
    return nullptr;
  }
  compiler c{pattern, 1, nullptr, 0};
  int flags;
  emit_byte(c, MAGIC);
  if (parse_expression(c, false, &flags) == nullptr) return nullptr;
  if (c.size >= MAX_PROGRAM) {
    regexp_error(kx_msg_lookup(80, 8, "regexp too big"));
    return nullptr;
  }
  const long size = c.size;
  auto* r = static_cast<regexp*>(calloc(1, sizeof(regexp) + static_cast<size_t>(size)));
  if (r == nullptr) {
    regexp_error(kx_msg_lookup(80, 9, "out of space"));
    return nullptr;
  }
  c = compiler{pattern, 1, r->program, 0};
  emit_byte(c, MAGIC);
  if (parse_expression(c, false, &flags) == nullptr) {
    free(r);
    return nullptr;
  }
  find_shortcuts(r, flags, size);
  return r;
}

int regexp_execute(regexp* prog, const char* subject) {
  if (prog == nullptr || subject == nullptr) {
    regexp_error(kx_msg_lookup(80, 1, "NULL parameter"));
    return 0;
  }
  if (prog->program[0] != MAGIC) {
    regexp_error(kx_msg_lookup(80, 2, "corrupted program"));
    return 0;
  }
  if (prog->must != nullptr) {
    const char* s = subject;
    while ((s = strchr(s, prog->must[0])) != nullptr &&
           strncmp(s, prog->must, static_cast<size_t>(prog->must_length)) != 0) {
      s++;
    }
    if (s == nullptr) return 0;
  }
  m.prog = prog;
  m.bol = subject;
  m.steps = 0;
  m.abandoned = false;
  outcome o = outcome::no_match;
  if (prog->anchored) {
    o = try_at(subject);
  } else if (prog->start_char != '\0') {
    for (const char* s = subject; o == outcome::no_match && (s = strchr(s, prog->start_char)) != nullptr; s++) {
      o = try_at(s);
    }
  } else {
    const char* s = subject;
    do {
      o = try_at(s);
    } while (o == outcome::no_match && *s++ != '\0');
  }
  if (m.abandoned) {
    KX_MSG_ERROR(79, 1, "regexp(3): %s", kx_msg_lookup(80, 6, "match abandoned: too much backtracking"));
  }
  return o == outcome::match ? 1 : 0;
}

int regsub(const regexp* prog, const char* source, char* dest, size_t dest_size) {
  if (prog == nullptr || source == nullptr || dest == nullptr || dest_size == 0) {
    regexp_error(kx_msg_lookup(81, 1, "NULL parm to regsub"));
    return -1;
  }
  if (prog->program[0] != MAGIC) {
    regexp_error(kx_msg_lookup(81, 2, "damaged regexp fed to regsub"));
    return -1;
  }
  size_t used = 0;
  const size_t room = dest_size - 1;
  bool cut = false;
  for (const char* src = source; *src != '\0' && !cut;) {
    char c = *src++;
    int group = -1;
    if (c == '&') {
      group = 0;
    } else if (c == '\\' && *src >= '0' && *src <= '9') {
      group = *src++ - '0';
    }
    if (group < 0) {
      if (c == '\\' && (*src == '\\' || *src == '&')) c = *src++;
      if (used == room) {
        cut = true;
      } else {
        dest[used++] = c;
      }
      continue;
    }
    const char* start = prog->startp[group];
    const char* end = prog->endp[group];
    if (start == nullptr || end == nullptr || end < start) continue;
    const size_t length = static_cast<size_t>(end - start);
    if (memchr(start, '\0', length) != nullptr) {
      dest[used] = '\0';
      regexp_error(kx_msg_lookup(81, 3, "damaged match string"));
      return -1;
    }
    const size_t n = length <= room - used ? length : room - used;
    memcpy(dest + used, start, n);
    used += n;
    cut = n < length;
  }
  dest[used] = '\0';
  if (cut) {
    KX_MSG_ERROR(79, 1, "regexp(3): %s", "regsub result cut to fit its buffer");
    return -1;
  }
  return 0;
}
