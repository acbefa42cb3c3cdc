/*
 * Starts the GUI test binary: offscreen unless the environment names a platform, a fixed CJK font,
 * the pickers installed, then every test.
 */
#include "app/window_catalog.h"

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    installPickers();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
