// main() for suites that must also pass on Qt's GLib event dispatcher, the one the companion gets
// by default on a GLib desktop (QtTestMain.cpp picks the Unix one for the virtual clock).
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qunsetenv("QT_NO_GLIB");
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
