#pragma once

#include "platform/os/hostile_files_test_support.h"
