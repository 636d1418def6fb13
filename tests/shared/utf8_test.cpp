#include "shared/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tamrack {
namespace {

// The one decoder that the command line and the path codec share: where each sequence ends
// decides whether a neighbouring byte is swallowed or kept.
struct SequenceCase {
    const char* name;
    std::string bytes;
    std::size_t length; // 0: not well-formed at the first byte
    char32_t codePoint;
};

void PrintTo(const SequenceCase& row, std::ostream* out) {
    *out << row.name;
}

class Utf8SequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Utf8SequenceTest, DecodesTheFirstSequenceOnly) {
    const SequenceCase& row = GetParam();
    char32_t codePoint = U'\xFFFFFFFF';
    EXPECT_EQ(DecodeUtf8Sequence(row.bytes, codePoint), row.length);
    if (row.length != 0) {
        EXPECT_EQ(codePoint, row.codePoint);
        EXPECT_TRUE(IsValidUtf8(row.bytes.substr(0, row.length)));
    } else {
        // Nothing at all is well-formed text; a sequence that is not, is not.
        EXPECT_EQ(IsValidUtf8(row.bytes), row.bytes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8SequenceTest,
    ::testing::Values(
        SequenceCase{"Ascii", "Az", 1, U'A'}, SequenceCase{"Nul", std::string(1, '\0'), 1, 0},
        SequenceCase{"TwoBytesLowest", "\xC2\x80", 2, 0x80},
        SequenceCase{"ThreeBytesBeforeNextAscii",
                     "\xE2\x82\xAC"
                     "1",
                     3, 0x20AC},
        SequenceCase{"FourBytesHighest", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        SequenceCase{"Empty", "", 0, 0}, SequenceCase{"LoneContinuation", "\x80", 0, 0},
        SequenceCase{"OverlongTwo", "\xC1\xBF", 0, 0},
        SequenceCase{"OverlongThree", "\xE0\x9F\xBF", 0, 0},
        SequenceCase{"Surrogate", "\xED\xA0\x80", 0, 0},
        SequenceCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", 0, 0},
        SequenceCase{"LeadPastF4", "\xF5\x80\x80\x80", 0, 0},
        SequenceCase{"CutShort", "\xF0\x9F\x8E", 0, 0},
        SequenceCase{"ContinuationMissing", "\xE2\x41\x41", 0, 0},
        // The edges of what each length may hold, as both callers met them.
        SequenceCase{"LastBeforeTheSurrogates", "\xED\x9F\xBF", 3, 0xD7FF},
        SequenceCase{"LastSurrogate", "\xED\xBF\xBF", 0, 0},
        SequenceCase{"FirstAfterTheSurrogates", "\xEE\x80\x80", 3, 0xE000},
        SequenceCase{"OverlongNul", "\xC0\x80", 0, 0},
        SequenceCase{"OverlongFour", "\xF0\x8F\xBF\xBF", 0, 0},
        SequenceCase{"FiveByteLead", "\xF8\x88\x80\x80\x80", 0, 0},
        SequenceCase{"LeadFF", "\xFF", 0, 0}, SequenceCase{"TwoBytesCutShort", "\xC3", 0, 0},
        SequenceCase{"FourBytesCutBeforeAscii",
                     "\xF0\x9F\x8E"
                     "A",
                     0, 0}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

// What is written reads back, at every boundary of the encoding's lengths.
TEST(Utf8WriteTest, EveryLengthReadsBack) {
    for (const char32_t codePoint :
         {U'\0', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
        std::string bytes;
        AppendUtf8(bytes, codePoint);
        char32_t read = 0;
        EXPECT_EQ(DecodeUtf8Sequence(bytes, read), bytes.size())
            << std::hex << static_cast<std::uint32_t>(codePoint);
        EXPECT_EQ(read, codePoint);
    }
    std::u16string text;
    AppendUtf16(text, U'\xFFFF');
    AppendUtf16(text, U'\x1F3AE');
    EXPECT_EQ(text, u"\xFFFF\U0001F3AE");
}

} // namespace
} // namespace tamrack
