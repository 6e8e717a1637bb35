// The table of rows (ar_rows.h) as the rest of the program reaches it, the
// lookup by name, and the layouts of the numbers under which peers call.
#include "actions/core/ar_table.h"

#include <cstring>

#include "actions/core/ar_rows.h"

// Binds the name to ar_rows::table by reference, so the rows are not copied. The array type, with
// its AR_COUNT bound, stays visible to the range-for loops below.
const ar_row (&KX_ar_table)[AR_COUNT] = ar_rows::table;

// Scans every row in table order, comparing names with strcmp. A null name returns null at once,
// and an unknown name returns null after the whole scan. With duplicate names the first row wins,
// and the result points into the static table.
const ar_row* KX_find_ar_row(const char* name) {
  if (!name) return nullptr;
  for (const ar_row& row : KX_ar_table)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

// ---- The numbers of peers' calls and where their arguments lie -------------
//
// One entry per number (and selector), written as the list of the row's
// arguments in their order:
//   LU, NAME     the texts of the two name fields (256 bytes at 8 and 264)
//   BASE         the NAME field without its directory and extension
//   wN hN bN cN  a 32-bit word (integer or float as the argument is), a
//                16-bit integer, a byte, a signed byte at offset N
//   fN           a 32-bit float at N passed as an integer
//   tN:W         a text in the W-byte field at N
//   dN:W         the argument's elements in place inside W bytes at N
//   zN:W         the length of the bytes at N up to their first zero
//   ""  -  =V    an empty text, a null text or array, the integer V
//   G            the text the caller gathered before
//   rN[:W]       an output written into the reply's data at N (W bytes)
//   rfN          an integer output written into the reply as a float
// and after the arguments what is answered:
//   ->rN[:W]     the result at N of the reply; ->st the result as status
//   st=V         the status V
namespace {

// Never constant: reaching it makes a malformed layout a compile error.
void malformed_layout(const char*) {}

// Predicates used by fits to sort argument types. is_number leaves out f64, which only a q field
// (float64) may fill; is_out covers the output kinds that reply fields write.
consteval bool is_text(ar_type t) { return t == ar_type::text; }
consteval bool is_number(ar_type t) {
  return t == ar_type::i32 || t == ar_type::i16 || t == ar_type::u8 || t == ar_type::f32;
}
consteval bool is_out(ar_type t) {
  return t == ar_type::out_text || t == ar_type::out_i32 || t == ar_type::out_i16 || t == ar_type::out_u8 ||
         t == ar_type::out_f32;
}

// Walks a layout spec at compile time, with p as the cursor. Each successful method moves p past
// what it matched, while a failed take or prefix leaves p where it was.
struct spec_reader {
  const char* p;
  // Skips the spaces between fields, so the other methods may assume p sits on a field's first
  // character. It is true only at the spec's terminating zero.
  consteval bool at_end() {
    while (*p == ' ') ++p;
    return *p == 0;
  }
  // Matches a whole word: its characters must be followed by a space, the end or a colon. So
  // take("LU") fails on "LUX" and take("-") fails on "->st", and p moves only when the match
  // succeeds.
  consteval bool take(const char* word) {
    const char* q = p;
    for (const char* w = word; *w; ++w, ++q)
      if (*q != *w) return false;
    if (*q != ' ' && *q != 0 && *q != ':') return false;
    p = q;
    return true;
  }
  // Consumes one expected character, such as ':' before a width or '=' before a constant.
  consteval bool prefix(char c) {
    if (*p != c) return false;
    ++p;
    return true;
  }
  // Reads an optional minus and then at least one digit, accumulating in int before narrowing. A
  // missing digit reaches malformed_layout and fails the build; "-12" gives -12 and leaves p on
  // the next character.
  consteval int16_t number() {
    bool negative = prefix('-');
    if (*p < '0' || *p > '9') malformed_layout("a number is missing");
    int v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
    return static_cast<int16_t>(negative ? -v : v);
  }
  // Handles an optional ":W" after a field: "t528:256" yields 256, while "t528" yields the
  // caller's default.
  consteval int16_t width(int16_t otherwise) { return prefix(':') ? number() : otherwise; }
};

// Turns the next field of a spec into a wire argument for an argument of the given type. The named
// words are tried first, then "=V", then the two-letter rf, and only then a one-letter kind
// followed by an offset. That order keeps rf4 from being read as r followed by a missing number.
consteval ar_wire_arg field_of(spec_reader& s, ar_type type) {
  if (s.take("LU")) return {ar_wire::text, AR_BLOCK_LU, 256};
  if (s.take("NAME")) return {ar_wire::text, AR_BLOCK_NAME, 256};
  if (s.take("BASE")) return {ar_wire::base_name, AR_BLOCK_NAME, 256};
  if (s.take("\"\"")) return {ar_wire::empty};
  if (s.take("-")) return {ar_wire::null};
  if (s.take("G")) return {ar_wire::gathered};
  // For a constant, the third member holds the value V itself rather than a width, so "=1" gives
  // {constant, 0, 1}.
  if (s.prefix('=')) return {ar_wire::constant, 0, s.number()};
  if (s.p[0] == 'r' && s.p[1] == 'f') {
    s.p += 2;
    int16_t at = s.number();
    return {ar_wire::reply_float, at, 4};
  }
  // Consumes the kind letter; every kind below needs an offset. "w520" yields {word, 520, 4} and
  // "d520:32" yields {data, 520, 32}, while qN reads a 64-bit float at N.
  const char c = *s.p++;
  int16_t at = s.number();
  switch (c) {
    case 'w': return {ar_wire::word, at, 4};
    case 'q': return {ar_wire::float64, at, 8};
    case 'h': return {ar_wire::half, at, 2};
    case 'b': return {ar_wire::byte, at, 1};
    case 'c': return {ar_wire::sbyte, at, 1};
    case 'f': return {ar_wire::float_int, at, 4};
    // Texts default to a 256-byte field and data fields to width 0 unless a width follows. zN:W
    // measures the same bytes dN:W passes, as entry 89 pairs d520:640 with z520:640.
    case 't': return {ar_wire::text, at, s.width(256)};
    case 'd': return {ar_wire::data, at, s.width(0)};
    case 'z': return {ar_wire::data_length, at, s.width(0)};
    // An output's default width follows its type: "r4" is one byte for out_u8, two for out_i16 and
    // four otherwise. An explicit ":W", such as r4:64, overrides it.
    case 'r': return {ar_wire::reply, at, s.width(type == ar_type::out_u8 ? 1 : type == ar_type::out_i16 ? 2 : 4)};
    // Any other letter calls malformed_layout and the build fails, so the return after the switch
    // is not reached in a successful evaluation.
    default: malformed_layout("unknown field");
  }
  return {};
}

// Checks a field against its argument's type. Name and text fields feed only texts, and null feeds
// texts or arrays. Word, half, byte, signed byte, float_int, constant and data_length fields feed
// i32, i16, u8 or f32. Data feeds arrays, q feeds only f64, reply fields feed only outputs, and
// ar_wire::none fits nothing.
consteval bool fits(ar_wire kind, ar_type type) {
  switch (kind) {
    case ar_wire::text:
    case ar_wire::base_name:
    case ar_wire::empty:
    case ar_wire::gathered:
      return is_text(type);
    case ar_wire::null:
      return is_text(type) || ar_type_is_array(type);
    case ar_wire::word:
    case ar_wire::half:
    case ar_wire::byte:
    case ar_wire::sbyte:
    case ar_wire::float_int:
    case ar_wire::constant:
    case ar_wire::data_length:
      return is_number(type);
    case ar_wire::data:
      return ar_type_is_array(type);
    case ar_wire::float64:
      return type == ar_type::f64;
    case ar_wire::reply:
    case ar_wire::reply_float:
      return is_out(type);
    case ar_wire::none:
      break;
  }
  return false;
}

// Builds one layout at compile time from a row, a number and a spec, checking the spec against the
// row's argument list. Fields fill the arguments in order, while the answer clauses "->st",
// "->rN[:W]" and "st=V" may appear anywhere between them. For L(8, AR_Flash_Color, "NAME h520"),
// the row's arguments get a 256-byte text at the name block and a 16-bit integer at 520.
consteval ar_layout L(int16_t number, ar_id id, const char* spec, int16_t selector = -1,
                      ar_special special = ar_special::none) {
  // The selector and special kind come from the parameters, -1 and none by default; everything
  // else stays value-initialised until the spec fills it.
  ar_layout l{.number = number, .selector = selector, .id = id, .special = special};
  // Indexing by id requires id to be a valid row. The number must be one the row itself lists, or
  // the build fails.
  const ar_row& row = ar_rows::table[id];
  if (!ar_has_number(row, number)) malformed_layout("the row lacks the number");
  spec_reader s{spec};
  int n = 0;
  bool outputs = false;
  while (!s.at_end()) {
    // take requires a delimiter after "->st", so it is checked here before the general "->r" form
    // below.
    if (s.take("->st")) {
      l.answer = ar_answer::status;
      continue;
    }
    // The three characters skipped are "->r". The result's width defaults to 100 bytes when the
    // row returns text and 4 otherwise, so "->r4" on a non-text result is {reply, 4, 4} and
    // "->r4:1" narrows it to one byte.
    if (s.p[0] == '-' && s.p[1] == '>') {
      s.p += 3;  // "->r"
      int16_t at = s.number();
      int16_t width = s.width(row.result == ar_result::text ? 100 : 4);
      l.answer = ar_answer::result;
      l.result = {ar_wire::reply, at, width};
      continue;
    }
    // A fixed status, as in L(38, AR_Set_Path, "NAME st=1"), records the status value 1 in the
    // layout.
    if (s.p[0] == 's' && s.p[1] == 't' && s.p[2] == '=') {
      s.p += 3;
      l.answer = ar_answer::fixed_status;
      l.status = s.number();
      continue;
    }
    // Each ordinary field takes the next argument, and a spec with more fields than the row has
    // arguments fails here. Every field is type-checked by fits before n advances.
    if (n >= ar_arg_count(row)) malformed_layout("more fields than arguments");
    l.args[n] = field_of(s, row.args[n].type);
    if (!fits(l.args[n].kind, row.args[n].type)) malformed_layout("a field does not fit its argument");
    if (l.args[n].kind == ar_wire::reply || l.args[n].kind == ar_wire::reply_float) outputs = true;
    ++n;
  }
  // A layout with a special kind may stop short of the row's arguments; any other layout must give
  // exactly one field per argument.
  if (n != ar_arg_count(row) && special == ar_special::none) malformed_layout("fewer fields than arguments");
  // Reply fields with no explicit answer make the answer outputs, as in L(37, AR_Get_Ortho, "LU r4
  // r8 r12 r16"). An explicit "->st", "->r" or "st=" keeps precedence.
  if (outputs && l.answer == ar_answer::none) l.answer = ar_answer::outputs;
  if (l.answer == ar_answer::result && row.result == ar_result::none) malformed_layout("no result to answer");
  return l;
}

// A number whose value in the block chooses the routine.
consteval ar_layout C(ar_layout l, ar_choice choice, ar_wire kind, int16_t at) {
  // In the table, entries that share a number carry different selectors, and C records the kind of
  // choice and the block field it reads. The field's width follows its kind: W at 524 reads 4
  // bytes, B at 568 reads one byte, and a half field reads two.
  l.choice = choice;
  l.choice_field = {kind, at, static_cast<int16_t>(kind == ar_wire::word ? 4 : kind == ar_wire::half ? 2 : 1)};
  return l;
}
// A number the remote side decodes itself.
consteval ar_layout S(int16_t number, int16_t id, ar_special special, int16_t selector = -1,
                      ar_answer answer = ar_answer::none) {
  // Starts from a value-initialised layout, so no argument fields are set. Unlike L, it does not
  // consult the row or check that the row lists the number. The id may be -1, as for numbers 183
  // and 184, and the answer is whatever the caller passes, none by default.
  ar_layout l{};
  l.number = number;
  l.selector = selector;
  l.id = id;
  l.special = special;
  l.answer = answer;
  return l;
}

// Short names that keep each C(...) entry of the table on one line.
constexpr ar_wire W = ar_wire::word, B = ar_wire::byte;
constexpr ar_choice NZ = ar_choice::nonzero, VAL = ar_choice::value, ONE = ar_choice::float_one;

}  // namespace

// Every L, C and S here is consteval, so the whole table is evaluated at compile time and a spec
// that malformed_layout rejects stops the build. Entries go in ascending number, and entries
// sharing a number sit together, told apart by selector. Numbers 92 and 93 both lay out
// AR_Set_Plot_Tickmarks, passing =0 and =1 for its fourth argument.
constexpr ar_layout KX_ar_layouts[] = {
    L(1, AR_Get_Frame, "LU BASE =0 =0"),
    L(2, AR_Remove_Frame, "LU BASE"),
    L(3, AR_Remove_Frames, "LU"),
    L(4, AR_Hide_Object, "LU NAME"),
    L(5, AR_Appear_Object, "LU NAME"),
    L(6, AR_Replace_Frame, "LU NAME t528:256"),
    L(7, AR_Swap_Object, "LU NAME t528:256"),
    L(8, AR_Flash_Color, "NAME h520"),
    L(9, AR_Move_Object, "LU NAME w520 w524"),
    L(10, AR_Scale_Frame, "LU NAME w520 w524"),
    L(11, AR_Rotate_Frame, "LU NAME h520"),
    L(13, AR_Set_Linestyle, "NAME t528:256"),
    L(14, AR_Set_Texture, "NAME t528:256"),
    L(15, AR_Set_Font, "NAME t528:256"),
    L(16, AR_Write_Field, "LU NAME t520:640"),
    L(17, AR_Clear_Field, "LU NAME"),
    L(18, AR_Read_Field, "LU NAME"),
    L(19, AR_Recall_Field, "LU NAME"),
    L(20, AR_Hilite_Field, "LU NAME h520"),
    L(21, AR_Write_In_Scratchpad, "LU h520 NAME"),
    L(22, AR_Clear_Scratchpad, "LU"),
    L(23, AR_Color_Of_Scratchpad, "LU =0"),
    L(24, AR_Drive_Dial, "LU NAME w520"),
    L(25, AR_Reset_Dial, "LU NAME"),
    L(26, AR_Drive_Scale, "LU NAME w520"),
    L(27, AR_Reset_Scale, "LU NAME"),
    L(28, AR_Drive_Tape, "LU NAME w520"),
    L(30, AR_Drive_Light, "LU NAME h520"),
    L(31, AR_Drive_Adi, "LU NAME w520 w524"),
    L(32, AR_Drive_Barchart, "LU NAME w520"),
    L(33, AR_Update_Scratchpad, "LU h520 NAME"),
    L(34, AR_Drive_XY_Object, "LU NAME w520 h524 w528 w532 h536 =0"),
    L(37, AR_Get_Ortho, "LU r4 r8 r12 r16"),
    L(38, AR_Set_Path, "NAME st=1"),
    L(39, AR_Get_Field, "LU NAME ->r4"),
    L(40, AR_Get_Frame, "LU BASE w520 w524"),
    L(41, AR_Turn_Object, "NAME h520"),
    L(42, AR_Get_Object_Color, "NAME ->r4"),
    L(43, AR_Get_Pen_Linestyle, "NAME ->r4"),
    L(44, AR_Get_Object_Texture, "NAME ->r4"),
    L(45, AR_Get_Object_Font, "NAME ->r4"),
    L(48, AR_Add_Color, "NAME h520 h522 h524 h526"),
    L(49, AR_Add_Texture, "NAME d520:32"),
    C(L(50, AR_Add_Linestyle, "NAME h520", 1), ONE, W, 524),
    C(L(50, AR_Add_Linestylethick, "NAME h520 w524", 0), ONE, W, 524),
    L(51, AR_Flash_Object, "NAME h520"),
    L(52, AR_Unflash_Object, "NAME"),
    L(54, AR_Drive_Crt_Pos, "LU w520 w524"),
    L(55, AR_Drive_Crt_Range, "LU w520 w524"),
    L(56, AR_Drive_Crt_Azi, "LU w520"),
    L(57, AR_Push_Foreground, "LU"),
    L(58, AR_Pop_Foreground, "LU"),
    L(59, AR_Validate_Field, "LU NAME"),
    L(60, AR_Drive_LD_Vertical_Azimuth, "LU NAME w520"),
    L(61, AR_Drive_LD_Range, "LU NAME w520 w524"),
    L(62, AR_Drive_LD_Ref_Value, "LU NAME w520 w524"),
    L(63, AR_Drive_Cursor_Vertical_Azimuth, "LU NAME w520"),
    L(64, AR_Drive_Cursor_Range, "LU NAME w520 w524"),
    L(65, AR_Drive_Cursor_Ref_Value, "LU NAME w520 w524"),
    L(66, AR_Drive_Cursor_Trigger, "LU NAME w520"),
    L(67, AR_Set_Cursor_Selection_Rep, "LU NAME w520"),
    L(68, AR_Set_Cursor_Deselection_Rep, "LU NAME w520"),
    L(69, AR_Add_To_Collection, "LU t520:256 t776:256"),
    L(70, AR_Delete_From_Collection, "LU t520:256 t776:256"),
    L(71, AR_Connect_Plug, "LU NAME w520 t528:256 t784:256", -1, ar_special::connect_plug),
    L(72, AR_Disconnect_Plug, "LU NAME w520"),
    L(73, AR_Push_Frame, "LU NAME"),
    L(74, AR_Pop_Frame, "LU NAME"),
    L(75, AR_Set_Frame_VPL, "LU NAME w532"),
    L(76, AR_Move_VPL, "LU w520 w524 w532 w536 w540"),
    L(77, AR_Scale_VPL, "LU w520 w524 w532 w536 w540"),
    L(78, AR_Rotate_VPL, "LU h528 w532 w536 w540"),
    L(79, AR_Exit_Re, "\"\"", -1, ar_special::exit_run),
    L(80, AR_Drive_LD_X_Range, "LU NAME w520"),
    L(81, AR_Drive_LD_Y_Range, "LU NAME w524"),
    L(82, AR_Drive_Cursor_X_Range, "LU NAME w520"),
    L(83, AR_Drive_Cursor_Y_Range, "LU NAME w524"),
    L(84, AR_Drive_Crt_X_Range, "LU w520"),
    L(85, AR_Drive_Crt_Y_Range, "LU w524"),
    L(86, AR_Set_Plug_Connection, "LU NAME w520 c1052 w1040 w1044 w1048"),
    S(87, AR_Channel_Member_Put_Buffer, ar_special::member_put),
    S(88, AR_Channel_Member_Get_Buffer, ar_special::member_get, -1, ar_answer::status),
    L(89, AR_Drive_Plot_Protocol, "LU NAME d520:640 z520:640"),
    C(S(90, AR_Drive_Plot_Add_Data, ar_special::plot_data, 1), NZ, B, 528),
    C(S(90, AR_Drive_Plot_Modify_Data, ar_special::plot_data, 0), NZ, B, 528),
    L(91, AR_Set_Plot_Axis, "LU NAME w520 w524 w528"),
    L(92, AR_Set_Plot_Tickmarks, "LU NAME w520 =0 w528 w524"),
    L(93, AR_Set_Plot_Tickmarks, "LU NAME w520 =1 w528 w524"),
    L(94, AR_Set_Plot_Gridlines, "LU NAME w520 w528 w524"),
    L(95, AR_Set_Plot_Axes_Pair_Intersect, "LU NAME w520 w532 w536"),
    C(L(96, AR_Connect_Plot_Data_Points, "LU NAME h520", 1), NZ, B, 528),
    C(L(96, AR_Disconnect_Plot_Data_Points, "LU NAME h520", 0), NZ, B, 528),
    C(L(97, AR_Enable_Plot_Scroll_Positive, "LU NAME w520", 1), NZ, B, 540),
    C(L(97, AR_Disable_Plot_Scroll_Positive, "LU NAME w520", 0), NZ, B, 540),
    C(L(98, AR_Enable_Plot_Scroll_Negative, "LU NAME w520", 1), NZ, B, 540),
    C(L(98, AR_Disable_Plot_Scroll_Negative, "LU NAME w520", 0), NZ, B, 540),
    L(99, AR_Reset_Nbr_Plot_Points, "LU NAME h520 h524"),
    L(100, AR_Get_Plot_Axis, "LU NAME w520 r4 r8"),
    L(101, AR_Get_Plot_Tickmarks, "LU NAME w520 =0 r4 r8"),
    L(102, AR_Get_Plot_Tickmarks, "LU NAME w520 =1 r4 r8"),
    L(103, AR_Get_Plot_Gridlines, "LU NAME w520 r4 r8"),
    L(104, AR_Get_Plot_Axes_Pair_Intersect, "LU NAME w520 r4 r8"),
    L(105, AR_Get_Plot_Connectivity, "LU NAME h520 ->r4:1"),
    L(106, AR_Get_Plot_Scroll_Positive, "LU NAME w520 ->r4:1"),
    L(107, AR_Get_Plot_Scroll_Negative, "LU NAME w520 ->r4:1"),
    L(108, AR_Get_Nbr_Plot_Points, "LU NAME h520 ->r4"),
    L(109, AR_Set_Current_Color, "h520"),
    L(110, AR_Change_Color, "LU NAME"),
    L(111, AR_Set_Current_Linestyle, "h520"),
    L(112, AR_Change_Pen_Linestyle, "LU NAME"),
    L(113, AR_Set_Current_Texture, "h520"),
    L(114, AR_Change_Texture, "LU NAME"),
    S(115, AR_Transform_Object, ar_special::transform),
    C(L(116, AR_Drive_Circle, "LU NAME w520 w524 w528", 0), VAL, B, 568),
    C(L(116, AR_Drive_Circle_Radius, "LU NAME w520", 1), VAL, B, 568),
    C(L(116, AR_Drive_Circle_Center, "LU NAME w520 w524", 2), VAL, B, 568),
    C(L(116, AR_Drive_Rect_Pt1, "LU NAME w520 w524", 3), VAL, B, 568),
    C(L(116, AR_Drive_Rect_Pt2, "LU NAME w520 w524", 4), VAL, B, 568),
    C(L(116, AR_Drive_Rect_Size, "LU NAME w520 w524", 5), VAL, B, 568),
    C(L(116, AR_Drive_Rect_Corners, "LU NAME w520 w524 w528 w532", 6), VAL, B, 568),
    C(L(116, AR_Drive_Rect_Extent, "LU NAME w520 w524 w528 w532", 7), VAL, B, 568),
    C(L(116, AR_Drive_Line_Pt1, "LU NAME w520 w524", 8), VAL, B, 568),
    C(L(116, AR_Drive_Line_Pt2, "LU NAME w520 w524", 9), VAL, B, 568),
    C(L(116, AR_Drive_Line_Polar_Extent, "LU NAME w520 f524", 10), VAL, B, 568),
    C(L(116, AR_Drive_Line_Points, "LU NAME w520 w524 w528 w532", 11), VAL, B, 568),
    C(L(116, AR_Drive_Line_Polar, "LU NAME w520 w524 w528 f532", 12), VAL, B, 568),
    C(L(116, AR_Drive_Arc_Radius, "LU NAME w520", 13), VAL, B, 568),
    C(L(116, AR_Drive_Arc_Center, "LU NAME w520 w524", 14), VAL, B, 568),
    C(L(116, AR_Drive_Arc_Start_Ang, "LU NAME f520", 15), VAL, B, 568),
    C(L(116, AR_Drive_Arc_Rel_Ang, "LU NAME f520", 16), VAL, B, 568),
    C(L(116, AR_Drive_Arc_Abs_Ang, "LU NAME f520", 17), VAL, B, 568),
    C(L(116, AR_Drive_Arc_Rel, "LU NAME w520 w524 w528 f532 f536", 18), VAL, B, 568),
    C(L(116, AR_Drive_Arc_Abs, "LU NAME w520 w524 w528 f532 f536", 19), VAL, B, 568),
    C(L(116, AR_Drive_Text_Start, "LU NAME w520 w524", 20), VAL, B, 568),
    C(L(117, AR_Drive_Polygon_Vertex_Rel, "LU NAME h614 w520 w524", 21), VAL, B, 616),
    C(L(117, AR_Drive_Polygon_Vertex_Abs, "LU NAME h614 w520 w524", 22), VAL, B, 616),
    C(S(117, AR_Drive_Polygon_All_Vtx_Rel, ar_special::polygon_all, 23), VAL, B, 616),
    C(S(117, AR_Drive_Polygon_All_Vtx_Abs, ar_special::polygon_all, 24), VAL, B, 616),
    L(118, AR_Drive_Button, "LU NAME h520"),
    L(119, AR_Drive_Switch, "LU NAME h520"),
    L(120, AR_Drive_Knob, "LU NAME w520"),
    L(121, AR_Drive_Pot, "LU NAME w520"),
    L(122, AR_Drive_Rotor, "LU NAME h520"),
    S(123, AR_Channel_Member_Get_Address, ar_special::member_address),
    L(124, AR_Drive_Ppi_Pos, "LU w520 w524"),
    L(125, AR_Drive_Ppi_Range, "LU w520 w524"),
    L(126, AR_Drive_Ppi_X_Range, "LU w520"),
    L(127, AR_Drive_Ppi_Y_Range, "LU w524"),
    L(128, AR_Drive_Ppi_Azi, "LU h520"),
    L(129, AR_Drive_Ppi_Sweep_Rate, "LU w520"),
    L(130, AR_Set_Target_Intensity, "LU NAME h520"),
    L(131, AR_Set_Iteration_Msecs, "\"\" f520"),
    L(132, AR_KX_enable_crt_update, "\"\" w520"),
    L(133, AR_Define_Mouse_Button, "\"\" w520 w524 w528 w532"),
    L(134, AR_Reset_Mouse_Buttons, ""),
    L(135, AR_Define_Class_Input_Behaviour, "\"\" w520 h524 h526 h528 h530"),
    L(136, AR_Save_Screen, "LU NAME", -1, ar_special::save_screen),
    L(137, AR_Write_Key_String, "LU t520:640"),
    L(138, AR_Write_Key_Value, "LU w520"),
    L(139, AR_Read_Field_Pos, "LU NAME h520"),
    L(140, AR_Set_Edit_Mode, "LU w520"),
    L(141, AR_Set_AR_Call_Lock, "\"\" w520"),
    L(142, AR_Set_AR_Call_Limit, "\"\" w520"),
    L(143, AR_Drive_Ppi_Transmit_Range, "LU w520"),
    L(148, AR_Align_Locators, "LU NAME t520:256"),
    L(149, AR_Drive_Menu, "LU NAME h520 h524 b528"),
    L(150, AR_Drive_Locator, "LU NAME w520 w524 w528 b532"),
    L(151, AR_Connect_Keyboard, "LU"),
    L(152, AR_Disconnect_Keyboard, "LU"),
    L(153, AR_Drive_Gdi, "LU NAME h520 d522:638"),
    L(154, AR_Create_Layer, "h520 h528 h522 h524 h526 ->r4"),
    L(155, AR_Modify_Layer, "w520 h524 h526 h528 ->st"),
    L(156, AR_Remove_Layer, "w520"),
    L(157, AR_Remove_Layers, ""),
    C(L(158, AR_Appear_Layer, "w520", 1), NZ, W, 524),
    C(L(158, AR_Hide_Layer, "w520", 0), NZ, W, 524),
    L(159, AR_Set_Layer_Priority, "w520 w524"),
    L(160, AR_Set_Frame_Layer, "LU NAME w520"),
    L(161, AR_Rotate_Frame_Float, "LU NAME w520"),
    L(162, AR_Set_Warehouse, "NAME"),
    L(163, AR_Update_Colormap, ""),
    L(164, AR_Set_XCursor, "NAME w520 t524:636"),
    L(165, AR_Set_Crt_Unit, "LU t520:16 w536"),
    L(166, AR_Set_Plot_Axis_Type, "LU NAME w520 f524 w528"),
    L(167, AR_Get_Plot_Axis_Type, "LU NAME w520 rf4 r8"),
    L(168, AR_Get_Plot_Tick_Label_Format, "LU NAME w520 w524 r4:64"),
    L(169, AR_Set_Plot_Axis_Visibility, "LU NAME w520 w544 w548 w552 w556 w560 w564"),
    L(170, AR_Get_Plot_Axis_Visibility, "LU NAME w520 r4:1 r5:1 r6:1 r7:1 r8:1 r9:1"),
    C(L(171, AR_Set_Plot_Attr_Tbl_Entry, "LU NAME w520 w524 t536:100 - w528 t636:100 -", 0), NZ, W, 532),
    C(L(171, AR_Set_Plot_Attr_Tbl_Entry, "LU NAME w520 w524 - t536:100 w528 - t636:100", 1), NZ, W, 532),
    L(172, AR_Create_Buffer, "w520 w524 w528 ->r4"),
    L(173, AR_Delete_Buffer, "w532"),
    L(174, AR_Create_Data_Set, "w520 w524 w528 w532 ->r4"),
    L(175, AR_Delete_Data_Set, "w536"),
    L(176, AR_Attach_Data_Set, "w520 LU NAME"),
    L(177, AR_Detach_Data_Set, "w520 LU NAME"),
    L(178, AR_Get_Nbr_Data_Set_Points, "w536 ->r4"),
    L(179, AR_Reset_Nbr_Data_Set_Points, "w536 w532"),
    S(180, AR_Drive_Data_Set_Add_Data, ar_special::data_set_points, 1),
    S(180, AR_Drive_Data_Set_Modify_Data, ar_special::data_set_points, 0),
    L(181, AR_Get_Crt_Unit, "LU r4:16 r20"),
    L(182, AR_Link_Data_Sets, "w520 LU NAME w524 w528 w532"),
    S(183, -1, ar_special::text_start),
    S(184, -1, ar_special::text_append),
    L(185, AR_TF_Replace_Text, "LU NAME w520 w524 G"),
    L(186, AR_TF_Insert_Text, "LU NAME w520 G"),
    L(187, AR_TF_Set_Generate_Event_Mask, "w520 w524 b528"),
    L(188, AR_TF_Set_Display_Mask, "w520 w524 b528"),
    L(189, AR_TF_Get_Values, "LU NAME w520 r4", 0),
    S(189, AR_TF_Get_String_Value, ar_special::text_get_string, 27),
    S(190, AR_TF_Set_Values, ar_special::text_values),
    L(191, AR_TF_Set_Focus, "LU NAME b520"),
    S(192, AR_TF_Set_Key_Bindings, ar_special::key_bindings),
    L(193, AR_Appear_Window, "LU ->r4"),
    L(194, AR_Cancel_Object_Draw_Rate, "LU NAME"),
    L(195, AR_Destroy_Window, "LU"),
    L(196, AR_Disable_Plot_Optimizations, "LU NAME"),
    L(197, AR_Enable_Plot_Optimizations, "LU NAME"),
    L(198, AR_KX_set_raster_retention, ""),
    L(199, AR_Print_Crt, "LU NAME t520:256 w780"),
    L(200, AR_Set_Object_Draw_Rate, "LU NAME w520"),
    L(201, AR_Set_Print_Options, "w776 w780 q784 q792"),
    L(202, AR_KX_clear_raster_retention, ""),
    L(203, AR_Set_Root_Crt, "LU NAME ->r4"),
    L(204, AR_Set_Transparency, "LU NAME h520"),
    L(205, AR_Decrement_Color_Usage, "LU NAME t520:256"),
    L(206, AR_Reset_Primobj, "LU NAME"),
    L(207, AR_Update_Object, "LU NAME"),
    L(208, AR_Contains_Root_Crt, "NAME ->r4"),
    L(209, AR_Zoom_Root_Crt, "w524 b520"),
    L(210, AR_Pan_Root_Crt, "w520 w524"),
    L(211, AR_Reset_Pan_Zoom_Root_Crt, ""),
    L(212, AR_Toggle_Real_Size_On_Root_Crt, "b520"),
    L(213, AR_Enable_Optimizations_All_Plot, ""),
    L(214, AR_Diable_Optimizations_All_Plot, ""),
    S(215, AR_Channel_Put_Whole_Buffer, ar_special::channel_data),
    L(216, AR_Set_Crt_Display, "NAME w520 w524 w528 w532"),
    L(217, AR_Scale_Loc_Moving_Part, "LU NAME w524 w528"),
    L(218, AR_Move_Cursor, "LU NAME w520 w524"),
    L(219, AR_Set_I_Field_Cursor, "b520"),
    L(220, AR_Audio_File, "LU NAME t520:256"),
    L(221, AR_Audio_START, "LU NAME w520 w524"),
    L(222, AR_Audio_STOP, "LU NAME w520 ->r4"),
    L(223, AR_Audio_SET_VOL, "LU NAME w520"),
    L(224, AR_Audio_GET_VOL, "LU NAME ->r4"),
    L(225, AR_Audio_SET_BAL, "LU NAME w520"),
    L(226, AR_Audio_GET_BAL, "LU NAME ->r4"),
    L(227, AR_Audio_MUTE, "LU NAME w520"),
    L(228, AR_Audio_LOOP, "LU NAME w520"),
    L(229, AR_Video_File, "LU NAME t520:256"),
    L(230, AR_Video_START, "LU NAME w520 w524"),
    L(231, AR_Video_STOP, "LU NAME w520 ->r4"),
    L(232, AR_Video_SET_VOL, "LU NAME w520"),
    L(233, AR_Video_GET_VOL, "LU NAME ->r4"),
    L(234, AR_Video_SET_BAL, "LU NAME w520"),
    L(235, AR_Video_GET_BAL, "LU NAME ->r4"),
    L(236, AR_Video_MUTE, "LU NAME w520"),
    L(237, AR_Video_LOOP, "LU NAME w520"),
    L(238, AR_KX_set_graphic_mask_mode, "NAME w520"),
    L(239, AR_Start_Flash, "NAME"),
    L(240, AR_Stop_Flash, "NAME"),
    L(241, AR_Set_Flash_Period, "NAME w520"),
    L(242, AR_Set_Flash_Duty_Cycle, "NAME w520"),
    S(243, AR_Modify_Palette, ar_special::palette),
    L(244, AR_Modify_Color, "d528:4 w524"),
    L(245, AR_Reset_Palette, ""),
    L(246, AR_Dim_Colors, "w520 w524 w528"),
    L(247, AR_Connect_Plug1, "LU NAME w520 t528:256 t784:256 w1040"),
    L(248, AR_Connect_Plug2, "LU NAME w520 t528:256 t784:256 w1040 w1044"),
    L(249, AR_Connect_Plug3, "LU NAME w520 t528:256 t784:256 w1040 w1044 w1048"),
    L(250, AR_Change_Fill_Color, "LU NAME"),
    L(251, AR_Change_Pen_Color, "LU NAME"),
    L(252, AR_Change_Haloing_Color, "LU NAME"),
    L(253, AR_Change_Pen_Linestyle, "LU NAME"),
    L(254, AR_Change_Haloing_Linestyle, "LU NAME"),
    L(255, AR_Get_Fill_Color, "NAME ->r4"),
    L(256, AR_Get_Pen_Color, "NAME ->r4"),
    L(257, AR_Get_Haloing_Color, "NAME ->r4"),
    L(258, AR_Get_Pen_Linestyle, "NAME ->r4"),
    L(259, AR_Get_Haloing_Linestyle, "NAME ->r4"),
    L(260, AR_Set_Fill_Color, "NAME t520:256"),
    L(261, AR_Set_Pen_Color, "NAME t520:256"),
    L(262, AR_Set_Haloing_Color, "NAME t520:256"),
    L(263, AR_Set_Pen_Linestyle, "NAME t520:256"),
    L(264, AR_Set_Haloing_Linestyle, "NAME t520:256"),
    S(265, AR_Ogdi_Geo_To_Pixel, ar_special::geo_to_pixel, -1, ar_answer::outputs),
};
// Derived from the array's size, so adding an entry updates the count and the ordering check below
// without further edits.
const size_t KX_ar_layout_count = sizeof KX_ar_layouts / sizeof KX_ar_layouts[0];

// Hands out the static row table. count is optional and, when given, receives AR_COUNT.
const ar_row* KX_all_ar_rows(size_t* count) {
  if (count) *count = AR_COUNT;
  return KX_ar_table;
}

// Same shape for the layouts; a null count pointer is simply not written.
const ar_layout* KX_all_ar_layouts(size_t* count) {
  if (count) *count = KX_ar_layout_count;
  return KX_ar_layouts;
}

namespace {

// Requires non-decreasing order, so equal numbers are allowed but must be adjacent. The
// static_assert turns an out-of-order entry into a build error.
constexpr bool layouts_in_number_order() {
  for (size_t i = 1; i < KX_ar_layout_count; ++i)
    if (KX_ar_layouts[i].number < KX_ar_layouts[i - 1].number) return false;
  return true;
}
static_assert(layouts_in_number_order(), "the layouts go by number");

// A row that names a number to travel under calls the forwarder, and that
// number's layout packs the row's call.
constexpr bool forwarded_calls_are_laid_out() {
  // For every row with a nonzero forward number, the row must carry AR_FORWARDS, and some layout
  // must pair that number with the row's own id. Rows whose forward is zero are skipped.
  for (const ar_row& row : ar_rows::table) {
    if (!row.forward) continue;
    if (!(row.flags & AR_FORWARDS)) return false;
    bool laid_out = false;
    // A layout with the right number but another id, such as the routine of a different selector,
    // does not satisfy the row.
    for (const ar_layout& layout : KX_ar_layouts) laid_out |= layout.number == row.forward && layout.id == row.id;
    if (!laid_out) return false;
  }
  return true;
}
static_assert(forwarded_calls_are_laid_out(), "a row forwards under a number whose layout is its own");

}  // namespace
