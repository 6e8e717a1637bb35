// Leaks inside system libraries that nothing outside them can free, which
// the platform tests' leak check passes over: OSMesa forgets the record of
// each memory buffer a context was made current on once the context is
// destroyed, and SDL's X11 driver opens a D-Bus connection that lives until
// exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\nleak:libdbus-1.so\n"; }
