/*
 * Tests the service registry through its public calls in both modes. The fixture terminates the
 * registry around each test, gives it a temporary data folder with an Extensions subfolder, and
 * captures what is sent to the error hook so tests can check the messages. Static-table tests
 * register an in-memory table whose entries are functions of this file. Configuration-file tests
 * write Services.txt, copy the test plug-in under TYPE.major.minor folders, and watch libraries
 * load and unload through addref and release. The last test writes a static table from a file,
 * checks its syntax with the compiler and reads it back.
 */
#include "support/mosk/mosk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/file_bytes_test_support.h"
#include "support/osi/osi.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/msg_capture.h"

namespace {

using convert_fn = const char* (*)(const char*);
using counter_fn = int (*)();

// Each test starts with an empty registry and a data folder of its own.
class Mosk : public ::testing::Test {
 protected:
  // Terminating first clears a registry that is still initialised, which would otherwise answer
  // MOSK_ERR_INITIALISED; the Extensions folder must exist before services() can be written.
  void SetUp() override {
    mosk_terminate(0);
    ASSERT_FALSE(data_.empty());
    ASSERT_EQ(osi_mkdir((data_ + "/Extensions").c_str()), 0);
  }
  // Frees rows read from a file and leaves the registry free for the next test's initialisation.
  void TearDown() override { mosk_terminate(0); }
  std::string services() const { return data_ + "/Extensions/Services.txt"; }
  // The stream is a temporary, so the file is flushed and closed before the next statement reads
  // it.
  void write_services(const std::string& text) const { std::ofstream(services()) << text; }
  // Puts the test plug-in where a row of type.major.minor with that library
  // name looks for it.
  void install_plugin(const std::string& type_dir, const std::string& library) const {
    const std::string dir = data_ + "/Extensions/" + type_dir;
    osi_mkdir(dir.c_str());
    // Gives the row a real shared library to load, copied from the file MOSK_TEST_PLUGIN names.
    ASSERT_EQ(osi_copy_file(MOSK_TEST_PLUGIN, (dir + "/" + library + ".so").c_str()), 0);
  }
  std::vector<Mosk_List*> list(const char* type, int major, int minor) const {
    // A null *rows makes mosk_list allocate; it stays null when nothing matches, and a negative n
    // leaves the vector empty, so free(rows) does nothing then.
    Mosk_List** rows = nullptr;
    const int n = mosk_list(type, major, minor, &rows);
    std::vector<Mosk_List*> out;
    for (int i = 0; i < n; ++i) out.push_back(rows[i]);
    free(rows);
    return out;
  }

  const std::string& errors() const { return capture_.text(); }

  msg_capture capture_{msg_error_hook};
  // dir_ is declared before data_, and members are initialised in declaration order, so data_
  // reads the path of a folder that already exists.
  temp_dir_for_tests dir_{"mosk_test"};
  const std::string data_ = dir_.path();
};

const char* text(intptr_t word) { return reinterpret_cast<const char*>(word); }

// ---------------------------------------------------------------- static table

extern "C" void entry_a() {}
// C-linkage functions whose addresses the tests compare with what field 3 returns.
extern "C" void entry_b() {}

// The static array is refilled on each call, so every test gets use counts of 1 at the same
// addresses even after an earlier test released rows; the empty fifth row has a null type and ends
// the table.
Mosk_List* make_table() {
  static Mosk_List table[5];
  const Mosk_List rows[5] = {
      {"FONT", "entry_a", entry_a, ".ttf", "TrueType for OpenGL", 1, 0, "freetype", 1, nullptr, 0},
      {"RASTER", "entry_b", entry_b, ".pcx", "PCX converter", 1, 0, "pcx2bmp", 1, nullptr, 0},
      {"FONT", "entry_b", entry_b, ".fco", "MicroType for OpenGL", 1, 0, "microtype", 1, nullptr, 0},
      {"FONT", "entry_a", entry_a, ".ttf", "TrueType, version 2", 2, 1, "freetype", 1, nullptr, 7},
      {},
  };
  memcpy(table, rows, sizeof rows);
  return table;
}

TEST_F(Mosk, StaticTableIsUsedInPlace) {
  Mosk_List* table = make_table();
  // Four rows: the zero row after them is the end, not a row.
  EXPECT_EQ(mosk_initialize(table, MOSK_ENUM_STATIC_CFG), 4);
  // The first registration stays in force, whatever is offered later.
  write_services("{ \"AUDIO\", \"x\", x, \".wav\", \"d\", 1, 0, \"lib\", 1, 0, 0 },\n");
  EXPECT_EQ(mosk_initialize(services().c_str(), MOSK_ENUM_FILE_CFG), MOSK_ERR_INITIALISED);
  EXPECT_EQ(mosk_initialize(table, MOSK_ENUM_STATIC_CFG), MOSK_ERR_INITIALISED);
  // The AUDIO row of the offered file was never read.
  EXPECT_EQ(mosk_count("AUDIO", 1, 0), MOSK_ERR_NO_SERVICE);

  const std::vector<Mosk_List*> fonts = list("FONT", 1, 0);
  ASSERT_EQ(fonts.size(), 2u);
  // Pointers into the offered table itself, in table order: row 1 has another type and row 3
  // version 2.1.
  EXPECT_EQ(fonts[0], &table[0]);
  EXPECT_EQ(fonts[1], &table[2]);
  EXPECT_EQ(mosk_count("FONT", 1, 0), 2);
  EXPECT_EQ(mosk_count("FONT", 2, 0), MOSK_ERR_NO_SERVICE);
  EXPECT_EQ(mosk_count("font", 1, 0), MOSK_ERR_NO_SERVICE);  // types compare exactly
  Mosk_List** none = nullptr;
  EXPECT_EQ(mosk_list("FONT", 2, 0, &none), MOSK_ERR_NO_SERVICE);
  EXPECT_EQ(none, nullptr);
  Mosk_List* own[2] = {};
  Mosk_List** own_ptr = own;
  // A non-null *rows is filled in place; own has room for exactly the two matches.
  EXPECT_EQ(mosk_list("FONT", 1, 0, &own_ptr), 2);
  EXPECT_EQ(own[1], &table[2]);

  // Generated rows start at use count 1: the entry is there before addref.
  Mosk_List* row = &table[0];
  EXPECT_EQ(mosk_query(row, MOSK_FIELD_ENTRY), reinterpret_cast<intptr_t>(entry_a));
  EXPECT_EQ(mosk_query(row, MOSK_FIELD_LOADED), 1);
  EXPECT_EQ(mosk_addref(row, 0), 2);
  EXPECT_EQ(mosk_release(row, 0), 1);
  EXPECT_EQ(mosk_release(row, 1), 0);  // all uses at once
  EXPECT_EQ(mosk_release(row, 0), 0);  // 0 stays 0
  // At use count 0 the entry is hidden, though the table still holds it.
  EXPECT_EQ(mosk_query(row, MOSK_FIELD_ENTRY), 0);
  EXPECT_EQ(mosk_query(row, MOSK_FIELD_LOADED), 0);
  EXPECT_EQ(mosk_addref(row, 0), 1);  // static rows never load anything
  EXPECT_EQ(mosk_query(row, MOSK_FIELD_ENTRY), reinterpret_cast<intptr_t>(entry_a));
}

TEST_F(Mosk, QueryFields) {
  Mosk_List* table = make_table();
  ASSERT_EQ(mosk_initialize(table, MOSK_ENUM_STATIC_CFG), 4);
  Mosk_List* row = &table[3];
  EXPECT_STREQ(text(mosk_query(row, MOSK_FIELD_DESCRIPTION)), "TrueType, version 2");
  EXPECT_STREQ(text(mosk_query(row, MOSK_FIELD_EXTENSION)), ".ttf");
  EXPECT_STREQ(text(mosk_query(row, MOSK_FIELD_ENTRY_NAME)), "entry_a");
  EXPECT_STREQ(text(mosk_query(row, MOSK_FIELD_LIBRARY)), "freetype");
  // Field 6 gives an address to read two ints from, not the version itself.
  const int* version = reinterpret_cast<const int*>(mosk_query(row, MOSK_FIELD_VERSION));
  EXPECT_EQ(version[0], 2);
  EXPECT_EQ(version[1], 1);
  EXPECT_EQ(mosk_query(row, MOSK_FIELD_MODULE), 0);
  EXPECT_EQ(mosk_query(row, MOSK_FIELD_SPARE), 7);
  EXPECT_EQ(mosk_query(row, 10), MOSK_ERR_INVALID);
  // Field 0 takes error codes only, never a registered row.
  EXPECT_EQ(mosk_query(row, 0), MOSK_ERR_INVALID);

  // Rows that are not the registry's.
  Mosk_List stranger = table[0];
  const auto mid_row = reinterpret_cast<Mosk_List*>(reinterpret_cast<char*>(&table[1]) + 8);
  for (Mosk_List* bad : {&stranger, &table[4], mid_row, static_cast<Mosk_List*>(nullptr)}) {
    EXPECT_EQ(mosk_query(bad, MOSK_FIELD_DESCRIPTION), MOSK_ERR_NO_SERVICE);
    // Where query answers MOSK_ERR_NO_SERVICE, addref and release answer MOSK_ERR_INVALID.
    EXPECT_EQ(mosk_addref(bad, 0), MOSK_ERR_INVALID);
    EXPECT_EQ(mosk_release(bad, 0), MOSK_ERR_INVALID);
  }

  // Field 0 turns an error code into its text.
  struct Code {
    int code;
    const char* text;
  } codes[] = {
      {MOSK_ERR_NO_CONFIG, "configuration file not found "},
      {MOSK_ERR_NO_LIBRARY, "dll doesn't exist "},
      {MOSK_ERR_UNUSED, nullptr},
      {MOSK_ERR_NOT_LOADED, "dll is not loaded please do addref(). "},
      {MOSK_ERR_INVALID, "invalid parameters  ! "},
  };
  // Texts compare byte for byte, trailing blanks included; MOSK_ERR_UNUSED has no text and gives
  // null.
  for (const Code& c : codes) {
    const auto as_row = reinterpret_cast<Mosk_List*>(static_cast<intptr_t>(c.code));
    const char* got = text(mosk_query(as_row, MOSK_FIELD_ERROR_TEXT));
    if (c.text == nullptr) {
      EXPECT_EQ(got, nullptr);
    } else {
      EXPECT_STREQ(got, c.text);
    }
  }
  // -10009 lies outside -10008..-10000, so it has no text and gets MOSK_ERR_NO_SERVICE.
  EXPECT_EQ(mosk_query(reinterpret_cast<Mosk_List*>(static_cast<intptr_t>(MOSK_ERR_INITIALISED)), 0),
            MOSK_ERR_NO_SERVICE);
}

TEST_F(Mosk, BadInitialisation) {
  // A null table, the unknown mode 2 and a null path are all refused before anything is
  // registered.
  EXPECT_EQ(mosk_initialize(nullptr, MOSK_ENUM_STATIC_CFG), MOSK_ERR_INVALID);
  EXPECT_EQ(mosk_initialize(make_table(), 2), MOSK_ERR_INVALID);
  EXPECT_EQ(mosk_initialize(nullptr, MOSK_ENUM_FILE_CFG), MOSK_ERR_INVALID);
  EXPECT_EQ(mosk_count(nullptr, 1, 0), MOSK_ERR_INVALID);
  EXPECT_EQ(mosk_list("FONT", 1, 0, nullptr), MOSK_ERR_INVALID);
  EXPECT_EQ(mosk_count("FONT", 1, 0), MOSK_ERR_NO_SERVICE);  // nothing registered
  // Missing files give a message and leave the registry free for another try.
  EXPECT_EQ(mosk_initialize((data_ + "/nothing.txt").c_str(), MOSK_ENUM_FILE_CFG), MOSK_ERR_NO_CONFIG);
  EXPECT_NE(errors().find("Cannot read the service configuration file"), std::string::npos);
  EXPECT_EQ(mosk_initialize("Services.txt", MOSK_ENUM_FILE_CFG), MOSK_ERR_NO_CONFIG);  // no directory
  // None of the failures above used up the one initialisation, so the table is still accepted.
  EXPECT_EQ(mosk_initialize(make_table(), MOSK_ENUM_STATIC_CFG), 4);
}

// ---------------------------------------------------------- configuration file

TEST_F(Mosk, ConfigurationRowsLoadTheirLibrariesOnFirstUse) {
  // Header lines before the first '{' are skipped; the FONT row names an entry the plug-in lacks,
  // the AUDIO library is never installed, and the zero row ends the table, so the VIDEO row after
  // it is never read.
  write_services(
      "// a header the reader skips\n"
      "static Mosk_List my_list[]={\n"
      "{ \"RASTER\", \"mosk_test_convert\", mosk_test_convert, \".tst\", \"Test converter\", 1, 0, \"testplug\", 1, "
      "0, 0 },\n"
      "{ \"RASTER\", \"mosk_test_counter\", mosk_test_counter, \".cnt\", \"Counter\", 1, 0, \"testplug\", 1, 0, 0 },\n"
      "{ \"FONT\", \"no_such_entry\", no_such_entry, \".ttf\", \"Broken entry\", 1, 0, \"testplug\", 1, 0, 0 },\n"
      "{ \"AUDIO\", \"mosk_test_counter\", x, \".wav\", \"No library\", 1, 0, \"nolib\", 1, 0, 0 },\n"
      "{ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }\n"
      "{ \"VIDEO\", \"mosk_test_counter\", x, \".avi\", \"After the end\", 1, 0, \"testplug\", 1, 0, 0 },\n");
  // Only RASTER.1.0 and FONT.1.0 get the plug-in; AUDIO.1.0/nolib.so stays missing.
  install_plugin("RASTER.1.0", "testplug");
  install_plugin("FONT.1.0", "testplug");
  const char* kivo_data = getenv("KIVO_DATA");
  const std::string saved_data = kivo_data ? kivo_data : "";
  // KIVO_DATA points at the temporary folder only for this call and is restored right after, so
  // later tests see the old environment.
  setenv("KIVO_DATA", data_.c_str(), 1);
  const int rows = mosk_offer_services_file();
  if (kivo_data) {
    setenv("KIVO_DATA", saved_data.c_str(), 1);
  } else {
    unsetenv("KIVO_DATA");
  }
  // Reading opens no library, so all four rows count, the one with the missing library included.
  ASSERT_EQ(rows, 4) << errors();
  EXPECT_EQ(errors(), "");

  const std::vector<Mosk_List*> rasters = list("RASTER", 1, 0);
  ASSERT_EQ(rasters.size(), 2u);
  Mosk_List* convert = rasters[0];
  Mosk_List* counter = rasters[1];
  EXPECT_EQ(std::string(text(mosk_query(convert, MOSK_FIELD_LIBRARY))), data_ + "/Extensions/RASTER.1.0/testplug.so");
  EXPECT_STREQ(text(mosk_query(convert, MOSK_FIELD_DESCRIPTION)), "Test converter");
  // File rows start unused, with no entry until the first addref.
  EXPECT_EQ(convert->use_count, 0);
  EXPECT_EQ(mosk_query(convert, MOSK_FIELD_ENTRY), 0);

  // Strict addref succeeds here because the plug-in exports mosk_test_convert.
  ASSERT_EQ(mosk_addref(convert, 1), 1);
  const auto fn = reinterpret_cast<convert_fn>(mosk_query(convert, MOSK_FIELD_ENTRY));
  ASSERT_NE(fn, nullptr);
  EXPECT_STREQ(fn("picture.tst"), "picture.tst");
  const intptr_t module = mosk_query(convert, MOSK_FIELD_MODULE);
  EXPECT_NE(module, 0);

  // A second row of the same library shares the loaded module.
  ASSERT_EQ(mosk_addref(counter, 1), 1);
  // Both rows hold the same module, so the library was loaded once.
  EXPECT_EQ(mosk_query(counter, MOSK_FIELD_MODULE), module);
  auto count = reinterpret_cast<counter_fn>(mosk_query(counter, MOSK_FIELD_ENTRY));
  // The counter keeps its count inside the library, so each call adds one.
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(count(), 2);

  // Releasing one user keeps the library for the other...
  EXPECT_EQ(mosk_release(convert, 0), 0);
  EXPECT_EQ(mosk_query(convert, MOSK_FIELD_MODULE), 0);
  // Still counting at 3: the counter row's use keeps the library and its state alive.
  EXPECT_EQ(count(), 3);
  // ...and the last release unloads it: loaded again, its state starts anew.
  EXPECT_EQ(mosk_release(counter, 0), 0);
  EXPECT_EQ(mosk_query(counter, MOSK_FIELD_ENTRY), 0);
  ASSERT_EQ(mosk_addref(counter, 0), 1);
  count = reinterpret_cast<counter_fn>(mosk_query(counter, MOSK_FIELD_ENTRY));
  // Back to 1: the last release unloaded the library, so its count was lost.
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(mosk_addref(counter, 0), 2);
  EXPECT_EQ(mosk_release(counter, 1), 0);

  // A library without the entry: strict refuses, lenient keeps the row in use
  // without an entry.
  Mosk_List* broken = list("FONT", 1, 0).at(0);
  // Strict addref fails without keeping a use or a module.
  EXPECT_EQ(mosk_addref(broken, 1), MOSK_ERR_NOT_LOADED);
  EXPECT_EQ(broken->use_count, 0);
  EXPECT_EQ(mosk_query(broken, MOSK_FIELD_MODULE), 0);
  EXPECT_EQ(mosk_addref(broken, 0), 1);
  EXPECT_EQ(mosk_query(broken, MOSK_FIELD_ENTRY), 0);
  // Lenient addref keeps the module loaded though the entry stays null.
  EXPECT_NE(mosk_query(broken, MOSK_FIELD_MODULE), 0);
  EXPECT_EQ(mosk_release(broken, 0), 0);

  // No library at all.
  Mosk_List* missing = list("AUDIO", 1, 0).at(0);
  // The library AUDIO.1.0/nolib.so does not exist; the use count stays 0.
  EXPECT_EQ(mosk_addref(missing, 0), MOSK_ERR_NO_LIBRARY);
  EXPECT_EQ(missing->use_count, 0);

  EXPECT_EQ(mosk_count("VIDEO", 1, 0), MOSK_ERR_NO_SERVICE);
  EXPECT_EQ(mosk_terminate(0), 0);
  EXPECT_EQ(mosk_count("RASTER", 1, 0), MOSK_ERR_NO_SERVICE);
  // After terminate the registry can be initialised again, here from the file path directly.
  EXPECT_EQ(mosk_initialize(services().c_str(), MOSK_ENUM_FILE_CFG), 4);
}

TEST_F(Mosk, MalformedConfigurationLinesAreReportedAndSkipped) {
  // 2100 description characters push the line past MAX_LINE.
  const std::string overlong = "{ \"RASTER\", \"e\", e, \".x\", \"" + std::string(2100, 'd') + "\", 1, 0, \"lib\" },";
  const std::string exactly_max = [] {
    std::string row = "{ \"RASTER\", \"full\", full, \".x\", \"";
    const std::string tail = "\", 1, 0, \"lib\" },";
    // Padded so the line has exactly 1999 characters: it fills the reader's buffer without its
    // newline and must still be kept.
    row += std::string(1999 - row.size() - tail.size(), 'f');
    return row + tail;
  }();
  struct Case {
    std::string line;
    const char* message;  // null: the row is kept
  } cases[] = {
      {"{ \"RASTER\", \"plain\", plain, \".pcx\", \"Two words here\", 1, 0, \"lib\", 1, 0, 0 },", nullptr},
      {"{\"RASTER\",\"tight\",tight,\".pcx\",\"No blanks at all\",1,0,\"lib\"}", nullptr},
      {exactly_max, nullptr},
      {"{ \"RASTER\", \"short\", short, \".pcx\" },", "needs 8 fields"},
      {"{ \"RASTER\", \"ver\", ver, \".pcx\", \"d\", one, 0, \"lib\" },", "version is not a number"},
      {"{ \"RASTER\", \"ver\", ver, \".pcx\", \"d\", 99999999999, 0, \"lib\" },", "version is not a number"},
      {"{ \"RASTER\", \"up\", up, \".pcx\", \"d\", 1, 0, \"../../evil\" },", "not a plain name"},
      {"{ \"../RASTER\", \"up\", up, \".pcx\", \"d\", 1, 0, \"lib\" },", "not a plain name"},
      {"{ \"RASTER\", \"\", x, \".pcx\", \"d\", 1, 0, \"lib\" },", "not a plain name"},
      {overlong, "longer than 1999 characters"},
      {"{ \"RASTER\", \"after\", after, \".pcx\", \"Still read\", 1, 0, \"lib\" },", nullptr},
  };
  // Leading text and a blank line come before the first row and are skipped.
  std::string file = "leading text\n\n";
  for (const Case& c : cases) file += c.line + "\n";
  // The line without '{' ends the table, so the late row is neither read nor reported.
  file += "not a row: ends the table\n{ \"RASTER\", \"late\", late, \".pcx\", \"d\", 1, 0, \"lib\" },\n";
  write_services(file);
  // Kept: plain, tight, exactly_max and after; the other seven lines are reported and skipped.
  ASSERT_EQ(mosk_initialize(services().c_str(), MOSK_ENUM_FILE_CFG), 4) << errors();
  std::vector<Mosk_List*> rows = list("RASTER", 1, 0);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_STREQ(rows[0]->description, "Two words here");
  EXPECT_STREQ(rows[1]->entry_name, "tight");
  EXPECT_STREQ(rows[1]->description, "No blanks at all");
  EXPECT_STREQ(rows[2]->entry_name, "full");
  EXPECT_STREQ(rows[3]->entry_name, "after");
  for (const Case& c : cases) {
    if (c.message) {
      EXPECT_NE(errors().find(c.message), std::string::npos) << c.message;
    }
  }
  EXPECT_EQ(errors().find("late"), std::string::npos);

  // A file of bytes that are no text at all is no crash either.
  mosk_terminate(0);
  // The file starts with '{', so its first line is parsed as a row; the test asks only for no
  // crash and no error code.
  std::string noise;
  for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 7919) % 256);
  write_services("{" + noise);
  EXPECT_GE(mosk_initialize(services().c_str(), MOSK_ENUM_FILE_CFG), 0);
}

// ------------------------------------------------------------------- generator

TEST_F(Mosk, GeneratedTableReadsBackAsTheSameRows) {
  // One description with escaped quotes, one UIME row to exclude and one AUDIO row whose entry
  // name is not a C name.
  write_services(
      "{ \"RASTER\", \"pcx_entry\", pcx_entry, \".pcx\", \"PCX \\\"quoted\\\" converter\", 1, 0, \"pcx2bmp\", 1, 0, 0 "
      "},\n"
      "{ \"FONT\", \"font_entry\", font_entry, \".ttf\", \"TrueType\", 1, 0, \"freetype\", 1, 0, 0 },\n"
      "{ \"UIME\", \"uime_entry\", uime_entry, \".xxx\", \"Editor\", 1, 0, \"uime\", 1, 0, 0 },\n"
      "{ \"AUDIO\", \"bad name(); int x\", y, \".wav\", \"Injected\", 1, 0, \"wave\", 1, 0, 0 },\n");
  const std::string out = data_ + "/kx_mosk.cpp";
  const char* excluded[] = {"UIME", ""};
  // 4 is the registry's count: it holds every row of the file, the excluded and rejected ones too.
  EXPECT_EQ(mosk_generate_static_table(services().c_str(), out.c_str(), excluded), 4);
  const std::string source = os_test::file_bytes<std::string>(out);
  EXPECT_NE(source.find("#include \"support/mosk/mosk.h\""), std::string::npos);
  // Each written entry gets a C-linkage declaration before the table.
  EXPECT_NE(source.find("\nextern \"C\" void pcx_entry();"), std::string::npos);
  EXPECT_NE(source.find("\n{ \"FONT\", \"font_entry\", font_entry, \".ttf\", \"TrueType\", 1, 0, \"freetype\", 1, 0, 0 },"),
            std::string::npos);
  EXPECT_EQ(source.find("uime_entry"), std::string::npos);
  EXPECT_EQ(source.find("bad name"), std::string::npos);
  EXPECT_NE(errors().find("is not a function name"), std::string::npos);
  EXPECT_NE(source.find("\n{ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }\n};"), std::string::npos);
  EXPECT_NE(source.find("\n\nint KX_init_mosk()\n{ \nreturn(mosk_initialize((char *) &my_list,MOSK_ENUM_STATIC_CFG));\n}\n"),
            std::string::npos);

  // The source is C++ the application can build.
  const std::string diagnostics = data_ + "/diagnostics.txt";
  const char* compile[] = {"c++", "-std=c++20", "-fsyntax-only", "-I", KIVO_SOURCE_DIR, out.c_str(), nullptr};
  const int rc = osi_run_and_wait(compile, diagnostics.c_str());
  // When osi_run_and_wait returns -1 the syntax check is skipped.
  if (rc != -1) {
    EXPECT_EQ(rc, 0) << os_test::file_bytes<std::string>(diagnostics);
  }

  // The reader takes the generated rows back (the generator's line format is
  // the file format): library names come back as paths.
  mosk_terminate(0);
  // Only the RASTER and FONT rows were written, so two rows read back.
  ASSERT_EQ(mosk_initialize(out.c_str(), MOSK_ENUM_FILE_CFG), 2) << errors();
  const std::vector<Mosk_List*> raster = list("RASTER", 1, 0);
  ASSERT_EQ(raster.size(), 1u);
  EXPECT_STREQ(raster[0]->entry_name, "pcx_entry");
  EXPECT_STREQ(raster[0]->extension, ".pcx");
  // The path is built from the generated file's own folder, data_, not from Extensions.
  EXPECT_EQ(std::string(raster[0]->library), data_ + "/RASTER.1.0/pcx2bmp.so");

  // An output newer than the configuration is left alone.
  std::ofstream(out) << "kept";
  // Dates the configuration far back so that the existing output is newer.
  struct utimbuf old_times = {1000000000, 1000000000};
  ASSERT_EQ(utime(services().c_str(), &old_times), 0);
  EXPECT_EQ(mosk_generate_static_table(services().c_str(), out.c_str(), nullptr), 4);
  // The output is left alone, yet the call still reports the file's four rows.
  EXPECT_EQ(os_test::file_bytes<std::string>(out), "kept");
}

}  // namespace
