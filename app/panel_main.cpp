// The instrument panel: the run-time linked with its generated application.
#include <cstdlib>

#include "app/panel_services.h"
#include "kernel/shell/shell.h"

int main(int argc, char** argv) {
  // The help pages and any font.map or service file live in the data
  // directory; without KIVO_DATA the panel uses the one it was built with,
  // so that a plain start finds them.
  setenv("KIVO_DATA", KIVO_DEFAULT_DATA_DIR, 0);
  panel_install_services();
  return kx_shell_main(argc, argv);
}
