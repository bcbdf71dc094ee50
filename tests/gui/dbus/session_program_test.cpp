// One program per session on the real (private) session bus: the first start takes the name,
// a later start reaches it with its request, and requests wait for the program's handler.

#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "platform/dbus/session_program.h"

namespace vt::test {
namespace {

TEST(SessionProgramTest, LaterStartsReachTheFirstProgramInOrder) {
    EXPECT_FALSE(AskRunningProgram(ProgramRequest::kShow));  // nobody runs yet

    SessionProgram first;
    ASSERT_TRUE(first.Register());
    SessionProgram second;
    EXPECT_FALSE(second.Register());

    // Requests that come before the program has its handler wait for it.
    EXPECT_TRUE(AskRunningProgram(ProgramRequest::kCapture));
    EXPECT_TRUE(AskRunningProgram(ProgramRequest::kShow));
    QTest::qWait(50);
    std::vector<ProgramRequest> received;
    first.SetHandler([&](ProgramRequest request) { received.push_back(request); });
    EXPECT_EQ(received, (std::vector{ProgramRequest::kCapture, ProgramRequest::kShow}));

    EXPECT_TRUE(AskRunningProgram(ProgramRequest::kCapture));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 3; }, 5000));
    EXPECT_EQ(received.back(), ProgramRequest::kCapture);
}

TEST(SessionProgramTest, TheNameIsFreeAgainWhenTheProgramEnds) {
    {
        SessionProgram program;
        ASSERT_TRUE(program.Register());
    }
    EXPECT_FALSE(AskRunningProgram(ProgramRequest::kCapture));
    SessionProgram next;
    EXPECT_TRUE(next.Register());
}

}  // namespace
}  // namespace vt::test
