// For tests that flood a service with connections: the descriptors they
// need, asked of the system.
#pragma once

#include <sys/resource.h>

#include <algorithm>

// Raises the soft limit on open descriptors to `want` where the hard limit
// allows; false when the limit stays below it.
inline bool raise_descriptor_limit(rlim_t want) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur < want) {
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, want);
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur >= want;
}
