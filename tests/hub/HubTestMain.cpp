#include <QCoreApplication>
#include <gtest/gtest.h>

// The hub client lives on an event loop: every test runs with one.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
