#include <QApplication>
#include <gtest/gtest.h>

#include "framework/PrivateDir.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    AfxInitProcess();  // as the program does: a file size limit is a write error
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
