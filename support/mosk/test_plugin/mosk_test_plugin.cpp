// A tiny plug-in library for the registry's tests: loaded with the dynamic
// loader, it shows that entry functions are found and that the library is
// really unloaded after its last use (its counter starts again).
extern "C" {

const char* mosk_test_convert(const char* name) { return name; }

int mosk_test_counter() {
  static int calls = 0;
  return ++calls;
}

}
