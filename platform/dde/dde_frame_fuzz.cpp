// Any bytes from a program that connected to a service: the service serves
// what forms frames, ends the conversation at the first broken one, and
// keeps serving.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dde/dde.h"

namespace {

// Accepts every connect, advise start and stop, answers a request or advise request with the
// item's own name, and takes every poke, so any well-formed frame the input holds is served rather
// than refused.
intptr_t serve(int32_t type, int32_t, dde_conv*, const char*, const char* item, const uint8_t*, size_t,
               dde_reply* reply) {
  switch (type) {
    case DDE_XTYP_REQUEST:
    case DDE_XTYP_ADVREQ:
      dde_reply_set(reply, item, strlen(item));
      return 1;
    case DDE_XTYP_POKE:
      return DDE_FACK;
    default:
      return 1;
  }
}

dde_instance* service = nullptr;
std::string directory, socket_path;

void stop() {
  dde_uninitialize(service);
  rmdir((directory + "/kivo-dde").c_str());
  rmdir(directory.c_str());
}

void start() {
  char dir[] = "/tmp/dde_fuzz_XXXXXX";
  if (!mkdtemp(dir)) abort();
  // Set before dde_initialize, so the service's directory and socket land inside the fresh
  // temporary directory.
  setenv("XDG_RUNTIME_DIR", dir, 1);
  service = dde_initialize(serve);
  if (!dde_name_service(service, "fuzz")) abort();
  directory = dir;
  socket_path = directory + "/kivo-dde/fuzz";
  // At exit, stop ends the service and removes the two directories it used.
  atexit(stop);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!service) start();
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  snprintf(a.sun_path, sizeof a.sun_path, "%s", socket_path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) abort();
  // The first serve accepts the connection before the input's bytes arrive; the later ones read
  // them, then handle the close.
  dde_serve(service);
  if (size > 0) send(fd, data, size, MSG_NOSIGNAL);
  dde_serve(service);
  // Serves any advise loop the input started on topic "T", item "i".
  dde_post_advise(service, "T", "i");
  close(fd);
  dde_serve(service);
  return 0;
}
