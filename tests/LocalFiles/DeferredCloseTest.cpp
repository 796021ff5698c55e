#include "DeferredClose.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

using namespace nelvo;

// A pipe's read end reports end of stream only once no write end is left open anywhere.
TEST(DeferredClose, EveryDescriptorHandedOverIsClosedBySettle) {
    std::vector<FileDescriptor> readEnds;
    for (int i = 0; i < 32; ++i) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        readEnds.emplace_back(ends[0]);
        DeferredClose::close(FileDescriptor(ends[1]));
    }
    DeferredClose::close(FileDescriptor()); // nothing to close

    DeferredClose::settle();

    for (const FileDescriptor& end : readEnds) {
        char byte;
        EXPECT_EQ(::read(end.get(), &byte, 1), 0);
    }
}
