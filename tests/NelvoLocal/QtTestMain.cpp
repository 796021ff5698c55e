#include <QCoreApplication>
#include <gtest/gtest.h>

// Suites whose code needs a running Qt event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
