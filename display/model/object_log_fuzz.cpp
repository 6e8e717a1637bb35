// libFuzzer target: any bytes as an object option file, read, added to and
// written back.
//
// Built on its own from the log's sources (cmake/Kivo.cmake, kivo_fuzz); the
// string services it uses sit beside frame pools and kept pictures it never
// touches, which are answered here.
#include <cstdint>
#include <cstdio>

#include "display/model/node_tree.h"
#include "display/model/object_log.h"
#include "display/model/tree_links.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

gnode* KX_get_owner_frame(gnode*) { return nullptr; }
namespace {
constexpr kx_tree_links_service no_pictures = {.forget_static_pictures = [] {}};
}  // namespace
const kx_tree_links_service* const kx_tree_links = &no_pictures;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  msg_error_hook = fuzz_print;
  const std::string path = fuzz_write_file("input.OBL", data, size);
  KX_obl_read(path.c_str());
  KX_obl_add("", "looked_up", KX_OBL_REFERENCED);
  KX_obl_add("frame", nullptr, 0);
  if (FILE* sink = fopen("/dev/null", "w")) {
    KX_obl_print_names(KX_obl_frame_objects(""), sink);
    fclose(sink);
  }
  KX_obl_write();
  return 0;
}
