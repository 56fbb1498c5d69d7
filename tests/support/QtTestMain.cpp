// SPDX-License-Identifier: MIT
// The window tests' main: a QApplication on the offscreen platform, so that the tests run
// without a display (also when gtest_discover_tests lists them at build time), and the
// process set up as the program sets itself up (a file size limit is a write error).

#include <QApplication>

#include <gtest/gtest.h>

#include "framework/PrivateDir.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    AfxInitProcess();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
