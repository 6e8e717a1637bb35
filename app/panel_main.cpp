// The instrument panel: the run-time linked with its generated application.
#include "app/panel_links.h"
#include "kernel/shell/shell.h"

int main(int argc, char** argv) {
  panel_install_links();
  return kx_shell_main(argc, argv);
}
