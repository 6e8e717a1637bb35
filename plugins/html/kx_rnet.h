// The browser link: shows a document (a help file or a URL) in an external
// web browser. It is the help display function the generated frame
// constructor installs.
//
// No browser on this platform answers a DDE conversation, so the link never
// finds one running: it starts the browser program with the document as its
// argument (an argument vector, never a shell), which hands the document to
// a browser that is already open or opens one.
#pragma once

// Shows the document: 0 when the browser was started with it, -1 when the
// document cannot be made (no current directory, a name that would read as
// an option) or the browser cannot be started.
int rnet_show_document(const char* name);

// Forgets the browser conversation state; the browser name is kept.
void rnet_shutdown();

// Looks for a browser that answers on the "WWW_OpenURL" topic: 0 found,
// 1 none (always 1 here).
int rnet_connect_browser(const char* browser_name);

// $BROWSER, else the default browser "xdg-open", with a ".exe" ending cut:
// a new block of the support allocator, strlen + 1 bytes.
char* rnet_browser_name();

// Cuts a ".exe" ending (any letter case) in place.
void rnet_cut_exe(char* name);

// Starts the browser ($KIVO_NET_PATH/<name> when that is set) with the
// document as its one argument: 0 started, -1 failed (after a message box).
int rnet_start_browser(const char* browser_name, const char* document);

// The absolute document for a name: names that are absolute paths or URLs are
// kept, '\' read as '/'; a relative name is taken from $KIVO_DATA when the
// file is there, else from the current directory. A new block of the
// support allocator (strlen + 1 bytes), or null when none can be made.
char* rnet_document_path(const char* name);

// The default browser name.
extern const char* const rnet_default_browser;

// Tests only: the program starter (osi_spawn by default; null restores it)
// and the module back to its state before the first document.
using rnet_spawn_fn = int (*)(int argc, const char* const* argv);
void rnet_set_spawn_for_tests(rnet_spawn_fn spawn);
void rnet_reset_for_tests();
