#include "plugins/html/kx_rnet.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/osi/osi.h"
#include "support/util/mem.h"
#include "support/util/msg.h"
#include "support/util/msg_box.h"

const char* const rnet_default_browser = "xdg-open";

namespace {

const char* const kTitle = "Your HTML Browser is not started yet";

char* browser_name = nullptr;  // made by the first document, kept for the run
rnet_spawn_fn spawn = osi_spawn;

// "dir" + "/" + "name" in a new block.
char* join_path(const char* dir, const char* name) {
  const size_t n = strlen(dir) + strlen(name) + 2;
  auto* path = static_cast<char*>(mem_alloc(n));
  if (path) snprintf(path, n, "%s/%s", dir, name);
  return path;
}

bool kept_as_given(const char* name) {
  static const char* const kSchemes[] = {"http://", "https://", "file://", "ftp://"};
  if (name[0] == '/' || (name[0] && name[1] == ':')) return true;
  for (const char* scheme : kSchemes) {
    if (strstr(name, scheme)) return true;
  }
  return false;
}

// Whether a document that names a file of this machine is there; an address
// of another scheme is the browser's to judge. A page named with a "#place"
// in it is there when the file before the '#' is.
bool page_exists(const char* document) {
  static const char kFileScheme[] = "file://";
  const char* path = document;
  if (strncmp(path, kFileScheme, sizeof kFileScheme - 1) == 0) {
    path += sizeof kFileScheme - 1;
  } else if (strstr(path, "://")) {
    return true;
  }
  if (osi_access(path, 4) == 0) return true;
  const char* mark = strchr(path, '#');
  if (!mark || mark == path) return false;
  // Only the part before the mark, so that its release names its true size.
  char* file = mem_copy_text(path, static_cast<size_t>(mark - path));
  if (!file) return false;
  const bool there = osi_access(file, 4) == 0;
  mem_free_text(file);
  return there;
}

}  // namespace

char* rnet_browser_name() {
  const char* value = getenv("BROWSER");
  char* name = mem_copy_text(value && *value ? value : rnet_default_browser);
  if (name) rnet_cut_exe(name);
  return name;
}

void rnet_cut_exe(char* name) {
  if (!name) return;
  for (char* dot = strchr(name, '.'); dot; dot = strchr(dot + 1, '.')) {
    if (strcasecmp(dot, ".exe") == 0) {
      *dot = '\0';
      return;
    }
  }
}

char* rnet_document_path(const char* name) {
  if (!name) return nullptr;
  char* given = mem_copy_text(name);
  if (!given) return nullptr;
  // Generated help rows write their folders with '\'.
  for (char* c = given; *c; ++c) {
    if (*c == '\\') *c = '/';
  }
  if (kept_as_given(given)) {
    // The document is the browser's argument: one that starts with '-'
    // would be read as an option.
    if (given[0] == '-') {
      mem_free_text(given);
      return nullptr;
    }
    return given;
  }
  char* path = nullptr;
  const char* data = getenv("KIVO_DATA");
  if (data && *data) {
    path = join_path(data, given);
    if (path && osi_access(path, 4) != 0) {
      mem_free_text(path);
      path = nullptr;
    }
  }
  if (!path) {
    char cwd[4096];
    if (osi_getcwd(cwd, sizeof cwd)) path = join_path(cwd, given);
  }
  mem_free_text(given);
  return path;
}

int rnet_connect_browser(const char*) {
  // No browser offers the "WWW_OpenURL" topic here.
  return 1;
}

int rnet_start_browser(const char* browser, const char* document) {
  if (!browser || !document) return -1;
  const char* dir = getenv("KIVO_NET_PATH");
  char* command = dir ? join_path(dir, browser) : mem_copy_text(browser);
  if (!command) return -1;
  const char* argv[] = {command, document, nullptr};
  const int started = spawn(2, argv);
  mem_free_text(command);
  if (started == 0) return 0;

  char text[1024];
  if (dir) {
    snprintf(text, sizeof text, "Cannot execute %s.", browser);
  } else {
    snprintf(text, sizeof text,
             "Cannot execute %s.\nStart your browser, or set the KIVO_NET_PATH environment variable\n"
             "to specify the path for your browser.",
             browser);
  }
  rnet_shutdown();
  msg_box_show(text, kTitle);
  return -1;
}

int rnet_show_document(const char* name) {
  if (!browser_name) browser_name = rnet_browser_name();
  if (!browser_name) return -1;
  char* document = rnet_document_path(name);
  if (!document) return -1;
  if (!page_exists(document)) {
    KX_PRINT_ERROR("The help page %s cannot be read; the browser is not started\n", document);
    mem_free_text(document);
    return -1;
  }
  int result = 0;
  if (rnet_connect_browser(browser_name) != 0) result = rnet_start_browser(browser_name, document);
  mem_free_text(document);
  return result;
}

void rnet_shutdown() {
  // There is no conversation to end: each document starts the browser anew.
}

void rnet_set_spawn_for_tests(rnet_spawn_fn fn) { spawn = fn ? fn : osi_spawn; }

void rnet_reset_for_tests() {
  mem_free_text(browser_name);
  browser_name = nullptr;
  spawn = osi_spawn;
}
