// main() for test suites that need Qt's event loop: tasks resume on it, and the virtual clock
// advances when it is idle.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The Unix dispatcher signals "about to block" only when nothing is queued, which is what the
    // virtual clock takes as idle; the GLib one signals it on every pass.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
