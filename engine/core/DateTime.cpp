#include "engine/core/DateTime.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace engine {
namespace {

// Days between 0001-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochDays = 719'162;
constexpr int64_t kUnixEpochTicks = kUnixEpochDays * DateTime::ticksPerDay;
constexpr int64_t kMinUnixSeconds = -kUnixEpochTicks / DateTime::ticksPerSecond;
constexpr int64_t kMaxUnixSeconds = (DateTime::maxTicks - kUnixEpochTicks) / DateTime::ticksPerSecond;

// Day counts relative to 1970-01-01 for the proleptic Gregorian calendar, in whole 400-year eras
// so that there is no table and no loop.
int64_t daysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146'097 + doe - 719'468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719'468;
    int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    int64_t doe = z - era * 146'097;
    int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}
    bool number(size_t minDigits, size_t maxDigits, int& out) {
        size_t n = 0;
        int value = 0;
        while (n < maxDigits && pos_ + n < text_.size() && text_[pos_ + n] >= '0' && text_[pos_ + n] <= '9')
            value = value * 10 + (text_[pos_ + n++] - '0');
        if (n < minDigits) return false;
        pos_ += n;
        out = value;
        return true;
    }
    bool literal(char c) {
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool atEnd() const { return pos_ == text_.size(); }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<DateTime> fixedNow;

}  // namespace

std::optional<DateTime> DateTime::fromTicks(int64_t ticks) {
    if (ticks < 0 || ticks > maxTicks) return std::nullopt;
    return DateTime(ticks);
}

std::optional<DateTime> DateTime::fromCivil(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    int64_t days = daysFromCivil(year, month, day) + kUnixEpochDays;
    return DateTime(days * ticksPerDay + ((hour * 60 + minute) * 60 + second) * ticksPerSecond);
}

std::optional<DateTime> DateTime::fromUnixSeconds(int64_t seconds) {
    // Compared before multiplying: the whole int64 range is fair input and must not overflow.
    if (seconds < kMinUnixSeconds || seconds > kMaxUnixSeconds) return std::nullopt;
    return DateTime(kUnixEpochTicks + seconds * ticksPerSecond);
}

DateTime::Civil DateTime::toCivil() const {
    Civil c{};
    civilFromDays(ticks_ / ticksPerDay - kUnixEpochDays, c.year, c.month, c.day);
    int64_t inDay = ticks_ % ticksPerDay;
    int64_t seconds = inDay / ticksPerSecond;
    c.hour = static_cast<int>(seconds / 3600);
    c.minute = static_cast<int>(seconds / 60 % 60);
    c.second = static_cast<int>(seconds % 60);
    c.fraction = static_cast<int>(inDay % ticksPerSecond);
    return c;
}

int64_t DateTime::toUnixSeconds() const {
    // ticks_ is never negative, so plain division already rounds towards the past.
    return ticks_ / ticksPerSecond - kUnixEpochTicks / ticksPerSecond;
}

std::string DateTime::formatGeneral() const {
    Civil c = toCivil();
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", c.month, c.day, c.year, c.hour, c.minute, c.second);
}

std::optional<DateTime> DateTime::parseGeneral(std::string_view text) {
    Cursor in(trimmed(text));
    int month, day, year, hour, minute, second;
    if (in.number(1, 2, month) && in.literal('/') && in.number(1, 2, day) && in.literal('/') &&
        in.number(4, 4, year) && in.literal(' ') && in.number(1, 2, hour) && in.literal(':') &&
        in.number(1, 2, minute) && in.literal(':') && in.number(1, 2, second) && in.atEnd())
        return fromCivil(year, month, day, hour, minute, second);
    return std::nullopt;
}

std::optional<DateTime> DateTime::parseIso(std::string_view text) {
    Cursor in(text);
    int year, month, day, hour, minute, second;
    if (in.number(4, 4, year) && in.literal('-') && in.number(2, 2, month) && in.literal('-') &&
        in.number(2, 2, day) && in.literal('T') && in.number(2, 2, hour) && in.literal(':') &&
        in.number(2, 2, minute) && in.literal(':') && in.number(2, 2, second) && in.atEnd())
        return fromCivil(year, month, day, hour, minute, second);
    return std::nullopt;
}

DateTime WallClock::nowLocal() {
    if (fixedNow) return *fixedNow;
    using namespace std::chrono;
    auto sinceEpoch = system_clock::now().time_since_epoch();
    auto whole = floor<seconds>(sinceEpoch);
    int64_t fraction = duration_cast<duration<int64_t, std::ratio<1, DateTime::ticksPerSecond>>>(sinceEpoch - whole).count();
    std::time_t t = static_cast<std::time_t>(whole.count());
    std::tm local{};
    std::optional<DateTime> now;
    // A leap second shows up as :60, which a DateTime has no room for.
    if (localtime_r(&t, &local))
        now = DateTime::fromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                  local.tm_sec > 59 ? 59 : local.tm_sec);
    if (!now) now = DateTime::fromUnixSeconds(whole.count());
    if (!now) return DateTime::minValue();
    return DateTime::fromTicks(now->ticks() + fraction).value_or(*now);
}

void WallClock::setFixed(std::optional<DateTime> fixed) { fixedNow = fixed; }

}  // namespace engine
