#include "app/panel_links.h"

#include "kernel/main/kernel_links.h"

// Each link is set here once the function it stands for exists; a link left
// null makes the kernel skip that step.
void panel_install_links() {}
