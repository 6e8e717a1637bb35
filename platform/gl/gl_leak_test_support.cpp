// OSMesa forgets the record of each memory buffer a context was made
// current on once the context is destroyed, and nothing outside it can free
// them: the platform tests' leak check passes over them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }
