// Linked into the communication library's fuzz targets, which go without the
// operating-system layer: the machine has no name. A target that needs one
// gives it through ncfg_set_hostname_for_tests.
#include "support/osi/osi.h"

int osi_gethostname(char* buf, size_t length) {
  if (length) buf[0] = '\0';
  return -1;
}
