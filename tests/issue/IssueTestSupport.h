// SPDX-License-Identifier: MIT
#pragma once
// What the issue tests share beside the helpers of every area (tests/support): files, the
// temporary folder, a child with its powers cut, and the faults of the file system.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/PrivateDir.h"
#include "tests/support/FileSystemFaults.h"
#include "tests/support/Files.h"
#include "tests/support/PrintTo.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"
