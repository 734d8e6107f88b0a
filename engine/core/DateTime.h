#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A date and time of day without a zone: ticks of 100 ns since 0001-01-01 00:00:00 in the
// proleptic Gregorian calendar, up to 9999-12-31 23:59:59.9999999. Whether it is local time or UTC
// is up to whoever holds it. Every constructor validates, so a DateTime is always in range; the
// ones that can be handed bad input return std::nullopt instead of throwing.
class DateTime {
public:
    static constexpr int64_t ticksPerSecond = 10'000'000;
    static constexpr int64_t ticksPerDay = ticksPerSecond * 86'400;
    static constexpr int64_t maxTicks = 3'652'059 * ticksPerDay - 1;

    struct Civil {
        int year, month, day, hour, minute, second;
        int fraction;  // ticks within the second, 0..9'999'999
    };

    constexpr DateTime() = default;
    static constexpr DateTime minValue() { return DateTime(0); }
    static constexpr DateTime maxValue() { return DateTime(maxTicks); }
    static std::optional<DateTime> fromTicks(int64_t ticks);
    static std::optional<DateTime> fromCivil(int year, int month, int day, int hour = 0, int minute = 0,
                                             int second = 0);
    // The moment that many seconds after 1970-01-01 00:00:00.
    static std::optional<DateTime> fromUnixSeconds(int64_t seconds);

    int64_t ticks() const { return ticks_; }
    Civil toCivil() const;
    // Takes this value as UTC; a fraction of a second rounds down, towards the past.
    int64_t toUnixSeconds() const;
    DateTime truncatedToSeconds() const { return DateTime(ticks_ - ticks_ % ticksPerSecond); }

    // "MM/dd/yyyy HH:mm:ss", the same in every locale so stored text reads back anywhere.
    std::string formatGeneral() const;
    // Reads the form above; one-digit fields and surrounding whitespace are fine, nothing else is.
    static std::optional<DateTime> parseGeneral(std::string_view text);
    // Every form of the invariant culture's lenient reading, month before day; see
    // docs/data-format.md for the list. A date without a year takes this year's, a time without a
    // date is today's (WallClock::nowLocal), and a time with a zone ("Z", "GMT", "UTC", "+02:00")
    // is turned into the device's local time. Anything else gives std::nullopt.
    static std::optional<DateTime> parseInvariant(std::string_view text);
    // "YYYY-MM-DDTHH:MM:SS", for command lines.
    static std::optional<DateTime> parseIso(std::string_view text);

    auto operator<=>(const DateTime&) const = default;

private:
    constexpr explicit DateTime(int64_t ticks) : ticks_(ticks) {}
    int64_t ticks_ = 0;
};

// The local time of day as the game sees it. Headless runs fix it so that anything keyed on the
// date (daily rewards, streaks) repeats from run to run.
class WallClock {
public:
    static DateTime nowLocal();
    static void setFixed(std::optional<DateTime> fixed);
    static std::optional<DateTime> parseIso(std::string_view text) { return DateTime::parseIso(text); }
};

}  // namespace engine
