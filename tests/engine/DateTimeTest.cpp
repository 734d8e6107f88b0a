/*
 * Pins the calendar type DateTime and the wall clock that returns it: ticks to and from civil
 * dates, Unix seconds, and the text readers, from the fixed ISO form to the many forms of
 * parseInvariant. Most expected values are built with civil, so a fault in fromCivil shows up in
 * many tests at once. The clock's fixed time and the TZ variable are shared by the whole process,
 * so a test that sets them must put them back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "engine/core/DateTime.h"

using engine::DateTime;
using engine::WallClock;

namespace {
// A date that fromCivil refuses is recorded as a failure, and minValue is returned so that the
// test can go on. ASSERT_TRUE would not compile here, since it returns without a value.
DateTime civil(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    auto value = DateTime::fromCivil(y, mo, d, h, mi, s);
    EXPECT_TRUE(value) << y << "-" << mo << "-" << d << " " << h << ":" << mi << ":" << s;
    return value.value_or(DateTime::minValue());
}
}  // namespace

TEST(DateTime, MinValueIsTickZeroAndTheStartOfYearOne) {
    EXPECT_EQ(DateTime::minValue().ticks(), 0);
    EXPECT_EQ(DateTime(), DateTime::minValue());
    EXPECT_EQ(civil(1, 1, 1), DateTime::minValue());
    EXPECT_EQ(DateTime::minValue().formatGeneral(), "01/01/0001 00:00:00");
    auto last = DateTime::maxValue().toCivil();
    EXPECT_EQ(DateTime::maxValue().formatGeneral(), "12/31/9999 23:59:59");
    // The highest fraction there is, as one second has ten million ticks.
    EXPECT_EQ(last.fraction, 9'999'999);
    EXPECT_FALSE(DateTime::fromTicks(-1));
    EXPECT_FALSE(DateTime::fromTicks(DateTime::maxTicks + 1));
}

// Walks every day of the range: each is exactly one day after the one before and reads back as
// the same date, which pins leap years and month lengths without a table of them.
TEST(DateTime, EveryDayFromYearOneToYear9999ConvertsBothWays) {
    // The ticks that the next existing day must have; it moves on only for accepted days. 1 March
    // of year 1 has to find 31 + 28 = 59 days here, so a day wrongly accepted or refused makes the
    // next comparison fail.
    int64_t expected = 0;
    for (int y = 1; y <= 9999; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) {
                auto value = DateTime::fromCivil(y, m, d);
                if (!value) continue;
                ASSERT_EQ(value->ticks(), expected) << y << "-" << m << "-" << d;
                auto back = value->toCivil();
                ASSERT_TRUE(back.year == y && back.month == m && back.day == d) << y << "-" << m << "-" << d;
                expected += DateTime::ticksPerDay;
            }
    // Catches days missing at the very end, where no later day would show the gap.
    EXPECT_EQ(expected, DateTime::maxTicks + 1);
}

TEST(DateTime, FormatsTheGeneralFormAndReadsItBack) {
    struct Case {
        DateTime value;
        const char* text;
    } cases[] = {
        {civil(1970, 1, 1), "01/01/1970 00:00:00"},
        {civil(2024, 2, 29, 13, 5, 9), "02/29/2024 13:05:09"},
        {civil(987, 11, 30, 23, 59, 59), "11/30/0987 23:59:59"},
        {DateTime::maxValue(), "12/31/9999 23:59:59"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.value.formatGeneral(), c.text);
        // An empty result is unequal to any date, so a refused text fails here too. maxValue has
        // to be truncated because the text has no place for its fraction.
        EXPECT_EQ(DateTime::parseGeneral(c.text), c.value.truncatedToSeconds()) << c.text;
    }
    // Short fields and surrounding whitespace are accepted, fractions are dropped when written.
    EXPECT_EQ(DateTime::parseGeneral(" \t2/9/2024 3:4:5\r\n"), civil(2024, 2, 9, 3, 4, 5));
    auto withFraction = DateTime::fromTicks(civil(2025, 3, 4, 5, 6, 7).ticks() + 1'234'567);
    ASSERT_TRUE(withFraction);
    EXPECT_EQ(withFraction->formatGeneral(), "03/04/2025 05:06:07");
    EXPECT_EQ(withFraction->truncatedToSeconds(), civil(2025, 3, 4, 5, 6, 7));
}

TEST(DateTime, ParseGeneralRejectsAnythingButTheGeneralForm) {
    // Day and month may have one digit, but the year needs four: 24 and 02024 are both refused.
    // Date and time are both required, and two spaces between them are too many.
    for (const char* text : {"", "   ", "60", "1700000000", "-5", "02/30/2024 00:00:00", "02/29/2023 00:00:00",
                             "13/01/2024 00:00:00", "00/01/2024 00:00:00", "01/00/2024 00:00:00",
                             "01/01/0000 00:00:00", "01/01/2024 24:00:00", "01/01/2024 00:60:00",
                             "01/01/2024 00:00:60", "01/01/2024", "01/01/24 00:00:00", "01/01/02024 00:00:00",
                             "001/01/2024 00:00:00", "01/01/2024  00:00:00", "01/01/2024T00:00:00",
                             "01-01-2024 00:00:00", "+1/01/2024 00:00:00", "01/01/2024 00:00:00.5",
                             "01/01/2024 00:00:00 PM", "01/01/2024 00:00:00Z", "01/01/2024 00:00",
                             "2024-01-01T00:00:00", "01/01/2024 00:00:00 x"})
        EXPECT_FALSE(DateTime::parseGeneral(text)) << '"' << text << '"';
}

TEST(DateTime, ParseIsoTakesOnlyTheFullCommandLineForm) {
    EXPECT_EQ(WallClock::parseIso("2026-01-02T03:04:05"), civil(2026, 1, 2, 3, 4, 5));
    // Widths are fixed, with no trimming and no zone: a one-digit month, a leading space or a
    // final Z is enough to be refused.
    for (const char* text : {"2026-1-02T03:04:05", "2026-01-02 03:04:05", "2026-02-30T00:00:00", "2026-01-02T03:04",
                             "2026-01-02T03:04:05Z", " 2026-01-02T03:04:05", "01/02/2026 03:04:05"})
        EXPECT_FALSE(DateTime::parseIso(text)) << text;
}

TEST(DateTime, UnixSecondsCoverTheWholeRangeAndNoMore) {
    constexpr int64_t first = -62'135'596'800, last = 253'402'300'799;
    struct Case {
        int64_t seconds;
        DateTime value;
    } cases[] = {
        {0, civil(1970, 1, 1)},
        {60, civil(1970, 1, 1, 0, 1, 0)},
        {-1, civil(1969, 12, 31, 23, 59, 59)},
        {1'709'210'096, civil(2024, 2, 29, 12, 34, 56)},
        {first, DateTime::minValue()},
        {last, civil(9999, 12, 31, 23, 59, 59)},
    };
    for (auto& c : cases) {
        EXPECT_EQ(DateTime::fromUnixSeconds(c.seconds), c.value) << c.seconds;
        EXPECT_EQ(c.value.toUnixSeconds(), c.seconds);
    }
    // The two int64_t extremes would overflow if they were first multiplied by ten million ticks,
    // so the range has to be checked before the conversion.
    for (int64_t outside : {first - 1, last + 1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()})
        EXPECT_FALSE(DateTime::fromUnixSeconds(outside)) << outside;
    // Part of a second before 1970 still belongs to the second before it.
    auto justBefore = DateTime::fromTicks(civil(1970, 1, 1).ticks() - 1);
    ASSERT_TRUE(justBefore);
    // One tick before 1970 is -0.0000001 seconds; a division that cuts toward zero would give 0,
    // so the result has to be rounded down.
    EXPECT_EQ(justBefore->toUnixSeconds(), -1);
    EXPECT_EQ(DateTime::maxValue().toUnixSeconds(), last);
}

TEST(DateTime, ComparesByInstant) {
    EXPECT_LT(civil(2024, 12, 31, 23, 59, 59), civil(2025, 1, 1));
    EXPECT_GT(civil(2024, 3, 1), civil(2024, 2, 29, 23, 59, 59));
    EXPECT_NE(civil(2024, 1, 1), civil(2024, 1, 1, 0, 0, 1));
}

TEST(WallClock, FixedTimeWinsUntilCleared) {
    auto fixed = civil(2026, 1, 2, 3, 4, 5);
    WallClock::setFixed(fixed);
    EXPECT_EQ(WallClock::nowLocal(), fixed);
    // Left set, the fixed time would reach later tests, and the real clock could not be read
    // below.
    WallClock::setFixed(std::nullopt);

    // Bracketed by the C library's local time of the same clock, read just before and just
    // after. Not std::time: glibc reads it from the coarse clock, which can still be in the last
    // second when the precise one has passed into the next.
    auto local = [] {
        const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm tm{};
        localtime_r(&t, &tm);
        // tm counts years from 1900 and months from 0, so both are shifted: 126 and 0 mean January
        // 2026.
        return civil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    };
    auto before = local();
    // The bounds hold whole seconds, so the fraction must go: 12:00:05.7 would otherwise be later
    // than an upper bound of 12:00:05.
    auto now = WallClock::nowLocal().truncatedToSeconds();
    auto after = local();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

namespace {
// Fixes the wall clock (for forms without a date or a year) and the time zone (for forms with
// one) for as long as it lives.
class InvariantReading : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before zone, which overwrites TZ. The text is copied, as the pointer from
        // getenv may not survive setenv.
        if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
        WallClock::setFixed(civil(2026, 3, 4, 5, 6, 7));
        zone("UTC0");
    }
    void TearDown() override {
        WallClock::setFixed(std::nullopt);
        // An unset TZ is not the same as an empty one, so it is removed again rather than set to
        // nothing.
        if (savedTz_) setenv("TZ", savedTz_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    static void zone(const char* tz) {
        // setenv changes only the environment; tzset makes the C library take over the new zone.
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    std::optional<std::string> savedTz_;
};

// value throws if the sum leaves the range, so a bad row stops the test. 2'500'000 ticks are a
// quarter of a second.
DateTime withTicks(DateTime d, int64_t ticks) { return DateTime::fromTicks(d.ticks() + ticks).value(); }
}  // namespace

TEST_F(InvariantReading, ReadsEveryFormTheInvariantCultureReadsMonthBeforeDay) {
    // The rows rest on the fixed clock, 4 March 2026, and on UTC: 1/2 takes its year from the
    // clock, 3:04 PM its whole date. Two-digit years split at 50: 49 is 2049, 50 is 1950. An
    // offset is subtracted, so 10:00+02:00 becomes 08:00 and 10:00-0530 becomes 15:30. 12 PM is
    // noon and 12:30 AM is half past midnight.
    struct Case {
        const char* text;
        DateTime expected;
    } cases[] = {
        {"01/02/2025 03:04:05", civil(2025, 1, 2, 3, 4, 5)},
        {" \t01/02/2025 03:04:05 \n", civil(2025, 1, 2, 3, 4, 5)},
        {"1/2/2025 3:04:05 PM", civil(2025, 1, 2, 15, 4, 5)},
        {"12/31/1999 11:59:59 pm", civil(1999, 12, 31, 23, 59, 59)},
        {"1/2/2025 12:30 AM", civil(2025, 1, 2, 0, 30, 0)},
        {"1/2/2025 12 PM", civil(2025, 1, 2, 12, 0, 0)},
        {"01/02/2025", civil(2025, 1, 2)},
        {"1-2-2025", civil(2025, 1, 2)},
        {"1.2.2025 7:08", civil(2025, 1, 2, 7, 8, 0)},
        {"1/2/25", civil(2025, 1, 2)},
        {"1/2/49", civil(2049, 1, 2)},
        {"1/2/50", civil(1950, 1, 2)},
        {"2025-01-02T10:00:00", civil(2025, 1, 2, 10, 0, 0)},
        {"2025-01-02 10:00", civil(2025, 1, 2, 10, 0, 0)},
        {"2025/1/2", civil(2025, 1, 2)},
        {"2025-01-02T10:00:00.25", withTicks(civil(2025, 1, 2, 10, 0, 0), 2'500'000)},
        {"2025-01-02T10:00:00.1234567", withTicks(civil(2025, 1, 2, 10, 0, 0), 1'234'567)},
        {"Jan 2, 2025", civil(2025, 1, 2)},
        {"january 2 2025 3 PM", civil(2025, 1, 2, 15, 0, 0)},
        {"2 January 2025", civil(2025, 1, 2)},
        {"02-Jan-2025 10:00", civil(2025, 1, 2, 10, 0, 0)},
        {"January 2025", civil(2025, 1, 1)},
        {"Thursday, 02 January 2025 10:00:00", civil(2025, 1, 2, 10, 0, 0)},
        {"Thu, 02 Jan 2025 10:00:00 GMT", civil(2025, 1, 2, 10, 0, 0)},
        {"10:00 1/2/2025", civil(2025, 1, 2, 10, 0, 0)},
        // Without a year: this year's; without a date: today's.
        {"1/2", civil(2026, 1, 2)},
        {"Jan 2", civil(2026, 1, 2)},
        {"3:04 PM", civil(2026, 3, 4, 15, 4, 0)},
        {"15:04:05", civil(2026, 3, 4, 15, 4, 5)},
        // With a zone: the device's local time at that instant (UTC here).
        {"2025-01-02T10:00:00Z", civil(2025, 1, 2, 10, 0, 0)},
        {"2025-01-02T10:00:00+02:00", civil(2025, 1, 2, 8, 0, 0)},
        {"2025-01-02T10:00:00-0530", civil(2025, 1, 2, 15, 30, 0)},
        {"1/2/2025 10:00 PM UTC", civil(2025, 1, 2, 22, 0, 0)},
    };
    for (auto& c : cases) EXPECT_EQ(DateTime::parseInvariant(c.text), c.expected) << '"' << c.text << '"';

    // POSIX counts zones west of UTC as positive, so -2 lies east and 10:00Z reads as 12:00.
    zone("XYZ-2");  // two hours east of UTC
    EXPECT_EQ(DateTime::parseInvariant("2025-01-02T10:00:00Z"), civil(2025, 1, 2, 12, 0, 0));
    EXPECT_EQ(DateTime::parseInvariant("2025-01-02T10:00:00"), civil(2025, 1, 2, 10, 0, 0)) << "no zone, no change";
}

TEST_F(InvariantReading, RefusesWhatTheInvariantCultureRefuses) {
    // Several rows are near misses of accepted ones: eight fraction digits where seven pass, two
    // different separators in one date, or a Friday for 2 January 2025, which is a Thursday. The
    // fixed date is a Wednesday, so Monday 10:00 contradicts it.
    for (const char* text :
         {"", "  ", "60", "+60", "-60", "2025", "1e3", "10", "10 30", "yesterday", "13/01/2025", "02/30/2024",
          "02/29/2023", "1/2/000", "1/2/2025 13:00 PM", "1/2/2025 24:00", "1/2/2025 10:60", "1/2/2025 10:00:60",
          "1/2/2025 10:00:00.12345678", "2025-01-02T", "2025-01-02T10", "1/2/2025 3:04:05 PM x", "1/2/2025 10:00 +15:00",
          "Jan 32", "Jan 2, 2025 ~", "Friday, 02 January 2025", "Monday 10:00", "1//2/2025", "1/2-2025",
          "01/02/2025 03:04:05\x01", "\xff\xfe"})
        EXPECT_FALSE(DateTime::parseInvariant(text)) << '"' << text << '"';
}
