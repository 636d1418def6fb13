/*
 * Checks how a failure becomes report text, how errno values map onto the numbering, and that a
 * thrown FailureError carries both.
 */
#include "shared/failure.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace tamrack {
namespace {

// A non-negative number gets a space where a minus sign would stand: 53 gives "Error 53-", while
// -2147221504 gives "Error-2147221504-".
TEST(ErrorReportText, WritesTheNumberWithItsSignPosition) {
    EXPECT_EQ(ErrorReportText(MakeFailure(53)), "Error 53- File not found");
    EXPECT_EQ(ErrorReportText(MakeFailure(7)), "Error 7- Out of memory");
    EXPECT_EQ(ErrorReportText(Failure{0, "x"}), "Error 0- x");
    EXPECT_EQ(ErrorReportText(Failure{-2147221504, "y"}), "Error-2147221504- y");
}

// Several errno values may share one number: EACCES and EPERM both expect 70. Every mapped failure
// must also have non-empty text.
TEST(FailureFromErrno, MapsTheCommonCausesOntoTheNumbering) {
    const std::pair<int, std::int32_t> cases[] = {
        {ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 70}, {EPERM, 70},  {ENOMEM, 7},
        {EIO, 57},    {ENOSPC, 61},  {ENXIO, 68},  {EISDIR, 75}, {ENAMETOOLONG, 52},
    };
    for (const auto& [error, number] : cases) {
        const Failure failure = FailureFromErrno(error);
        EXPECT_EQ(failure.number, number) << "errno " << error;
        EXPECT_FALSE(failure.text.empty());
    }
}

TEST(FailureError, CarriesTheFailureAndItsReportText) {
    try {
        ThrowFailure(FailureNumber::FileNotFound);
        FAIL() << "did not throw";
    } catch (const FailureError& error) {
        EXPECT_EQ(error.failure(), MakeFailure(53));
        EXPECT_STREQ(error.what(), "Error 53- File not found");
    }
}

} // namespace
} // namespace tamrack
