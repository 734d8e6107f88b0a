/*
 * Converts between tick counts and calendar fields, and reads and writes dates as text. Both
 * directions rest on a pair of day-count functions, and fields become a value through fromCivil(),
 * which refuses those out of range. The strict readers walk characters with a Cursor. The lenient
 * one cuts the text into tokens, lets small grammar functions fill a Reading through a Reader,
 * then completes the gaps from today's date and checks the result. The current time comes from the
 * system clock unless a fixed value has been set.
 */
#include "engine/core/DateTime.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <vector>

namespace engine {
namespace {

// Days between 0001-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochDays = 719'162;
constexpr int64_t kUnixEpochTicks = kUnixEpochDays * DateTime::ticksPerDay;
// Exact, since the epoch lies a whole number of days after tick 0.
constexpr int64_t kMinUnixSeconds = -kUnixEpochTicks / DateTime::ticksPerSecond;
// Rounds down to the last whole second of year 9999, so the ticks of an accepted second stay
// within maxTicks.
constexpr int64_t kMaxUnixSeconds = (DateTime::maxTicks - kUnixEpochTicks) / DateTime::ticksPerSecond;

// Day counts relative to 1970-01-01 for the proleptic Gregorian calendar, in whole 400-year eras
// so that there is no table and no loop.
int64_t daysFromCivil(int64_t y, int m, int d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    y -= m <= 2;
    // Division truncates towards zero; taking off 399 first makes it round down for negative
    // years.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // Months from March run 31, 30, 31, 30, 31 days, 153 for five, which the formula reproduces: 1
    // March gives 0 and 1 January gives (153 * 10 + 2) / 5 = 306.
    int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146,097 days, and 719,468 days lie between 1 March of year 0 and
    // 1970-01-01. For that last date era is 4 and doe 135,080, so the result is 584,388 + 135,080
    // - 719,468 = 0.
    return era * 146'097 + doe - 719'468;
}

// The inverse of daysFromCivil(), with the same March-based year and the same eras.
void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719'468;
    int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    int64_t doe = z - era * 146'097;
    // Leap days are taken out before dividing by 365. Without the last term the final day of an
    // era, 146,096, would give 146,000 / 365 = 400, a year too many; with it the result is 399.
    int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Turns the month formula round: day 306 gives 1532 / 153 = 10, which is January, and the next
    // line makes it day 1.
    int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the civil year that follows the March-based one.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// The month indexes the table, so it must be 1 to 12; fromCivil() tests it before calling.
int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}
    // Takes as many digits as it can up to maxDigits and leaves further ones for the next step,
    // which then fails on them. When there are too few, neither the position nor out changes.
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

// Unlike std::isspace this does not depend on the locale and accepts negative char values.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// While set, this stands in for the clock, also where parseInvariant() fills in a missing date or
// year.
std::optional<DateTime> fixedNow;

// --- the invariant culture's lenient reading ------------------------------------------------

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text is a view into the string being parsed, which must outlive the tokens.
struct Token {
    enum Kind { Number, Word, Mark } kind;
    std::string_view text;
};

// Digits, letters and the marks a date or time is written with; blanks only separate.
std::optional<std::vector<Token>> tokenize(std::string_view text) {
    std::vector<Token> out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        // A run of digits or letters is one token and a mark is one character, so "3PM" splits
        // into 3 and PM without a blank, and "02T15" into 02, T and 15.
        std::size_t j = i + 1;
        Token::Kind kind = Token::Mark;
        if (isDigit(c)) {
            kind = Token::Number;
            while (j < text.size() && isDigit(text[j])) ++j;
        } else if (isLetter(c)) {
            kind = Token::Word;
            while (j < text.size() && isLetter(text[j])) ++j;
        } else if (c != '/' && c != '-' && c != '.' && c != ':' && c != ',' && c != '+') {
            // One character outside the accepted set, any non-ASCII byte included, fails the whole
            // text.
            return std::nullopt;
        }
        out.push_back({kind, text.substr(i, j - i)});
        i = j;
    }
    return out;
}

constexpr std::string_view kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
constexpr std::string_view kWeekdays[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// A word matches a name written out in full or cut to its first three letters, in any case.
bool names(std::string_view word, std::string_view name) {
    // "sep" and "september" match, "sept" does not. The name must be in lower case, as only the
    // word is folded.
    if (word.size() != name.size() && word.size() != 3) return false;
    if (word.size() > name.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(word[i]) != name[i]) return false;
    return true;
}

// What a text says, before it is checked and completed.
struct Reading {
    int year = -1, month = 0, day = 0;  // year -1: not given
    bool date = false;
    int hour = 0, minute = 0, second = 0;
    int64_t fraction = 0;  // ticks
    int weekday = -1;      // 0 is Sunday
    std::optional<int> offsetMinutes;
};

// A position in the token list that the grammar functions move forward. A function that fails puts
// pos back where it began, so the next alternative starts at the same token, and it writes to the
// Reading only once its form has matched. The token vector is held by reference and must outlive
// the reader.
class Reader {
public:
    explicit Reader(const std::vector<Token>& tokens) : t_(tokens) {}
    std::size_t pos = 0;

    bool atEnd() const { return pos == t_.size(); }
    const Token* peek(std::size_t ahead = 0) const { return pos + ahead < t_.size() ? &t_[pos + ahead] : nullptr; }
    bool isMark(std::size_t ahead, char c) const {
        const Token* k = peek(ahead);
        return k && k->kind == Token::Mark && k->text[0] == c;
    }
    bool mark(char c) {
        if (!isMark(0, c)) return false;
        ++pos;
        return true;
    }
    bool number(std::size_t minDigits, std::size_t maxDigits, int& out, std::size_t* digits = nullptr) {
        const Token* k = peek();
        // The token has to fit as a whole: with a maximum of 4, "20251" is refused rather than
        // split. The callers ask for at most four digits, so v cannot overflow.
        if (!k || k->kind != Token::Number || k->text.size() < minDigits || k->text.size() > maxDigits) return false;
        int v = 0;
        for (char c : k->text) v = v * 10 + (c - '0');
        out = v;
        if (digits) *digits = k->text.size();
        ++pos;
        return true;
    }
    bool isWord(std::size_t ahead, std::string_view w) const {
        const Token* k = peek(ahead);
        if (!k || k->kind != Token::Word || k->text.size() != w.size()) return false;
        for (std::size_t i = 0; i < w.size(); ++i)
            if (lower(k->text[i]) != w[i]) return false;
        return true;
    }
    bool word(std::string_view w) {
        if (!isWord(0, w)) return false;
        ++pos;
        return true;
    }
    // 1 to 12, or 0 when the next token names no month.
    int month() { return nameIndex(kMonths) + 1; }
    // 0 (Sunday) to 6, or -1.
    int weekday() { return nameIndex(kWeekdays); }

private:
    template <std::size_t N>
    int nameIndex(const std::string_view (&list)[N]) {
        // The token is used up only on a match. The -1 for no match becomes the 0 that month()
        // returns.
        const Token* k = peek();
        if (!k || k->kind != Token::Word) return -1;
        for (std::size_t i = 0; i < N; ++i)
            if (names(k->text, list[i])) {
                ++pos;
                return static_cast<int>(i);
            }
        return -1;
    }
    const std::vector<Token>& t_;
};

// Two digits or fewer are a year of 1950 to 2049, as the invariant calendar's two-digit rule has it.
int fullYear(int year, std::size_t digits) { return digits > 2 ? year : year < 50 ? 2000 + year : 1900 + year; }

bool amPmNext(const Reader& r, std::size_t ahead) { return r.isWord(ahead, "am") || r.isWord(ahead, "pm"); }

// A year after a month name or a day: a number that does not start the time.
void optionalYear(Reader& r, Reading& out) {
    const Token* k = r.peek();
    // In "Jan 2 15:04" the colon after 15, and in "Jan 2 3 PM" the PM after 3, show that the
    // number is an hour, so it is left for timeOfDay().
    if (!k || k->kind != Token::Number || k->text.size() > 4 || r.isMark(1, ':') || amPmNext(r, 1)) return;
    int y = 0;
    std::size_t digits = 0;
    r.number(1, 4, y, &digits);
    out.year = fullYear(y, digits);
}

// 1/2/2025, 1-2-25, 1.2 (this year); 2025-01-02, 2025/1/2.
bool numericDate(Reader& r, Reading& out) {
    const std::size_t start = r.pos;
    int a = 0, b = 0, c = 0;
    std::size_t digits = 0;
    if (!r.number(1, 4, a, &digits)) return false;
    char sep = 0;
    for (char s : {'/', '-', '.'})
        if (r.mark(s)) sep = s;
    if (!sep || !r.number(1, 2, b)) {
        r.pos = start;
        return false;
    }
    // Three or more digits in front can only be a year, and then month and day must both follow
    // with the same separator.
    if (digits >= 3) {
        if (!r.mark(sep) || !r.number(1, 2, c)) {
            r.pos = start;
            return false;
        }
        out.year = a;
        out.month = b;
        out.day = c;
    } else {
        out.month = a;
        out.day = b;
        // If the separator does not repeat or no number follows it, the year stays -1 and the mark
        // is given back for whatever reads next.
        const std::size_t beforeYear = r.pos;
        std::size_t yearDigits = 0;
        if (r.mark(sep) && r.number(1, 4, c, &yearDigits)) out.year = fullYear(c, yearDigits);
        else r.pos = beforeYear;
    }
    out.date = true;
    return true;
}

// January 2, 2025; Jan 2 2025; Jan 2 (this year); January 2025 (its first day).
bool monthFirst(Reader& r, Reading& out) {
    const std::size_t start = r.pos;
    const int m = r.month();
    if (m == 0) return false;
    // Allows an abbreviation with a dot, as in "Jan. 2".
    r.mark('.');
    int n = 0;
    std::size_t digits = 0;
    // One or two digits are a day and four are a year; three fit neither.
    if (!r.number(1, 4, n, &digits) || digits == 3) {
        r.pos = start;
        return false;
    }
    out.month = m;
    if (digits == 4) {
        out.year = n;
        out.day = 1;
    } else {
        out.day = n;
        // The comma belongs to the date only if a year follows. In "Jan 2, 15:04" it is given
        // back, and parseInvariant() takes it as the break before the time.
        const std::size_t beforeYear = r.pos;
        r.mark(',');
        optionalYear(r, out);
        if (out.year < 0) r.pos = beforeYear;
    }
    out.date = true;
    return true;
}

// 2 January 2025; 02 Jan 2025; 2-Jan-2025; 2 Jan (this year).
bool dayFirst(Reader& r, Reading& out) {
    const std::size_t start = r.pos;
    int d = 0;
    if (!r.number(1, 2, d)) return false;
    char sep = 0;
    for (char s : {'-', '/', '.'})
        if (r.mark(s)) sep = s;
    const int m = r.month();
    if (m == 0) {
        r.pos = start;
        return false;
    }
    out.day = d;
    out.month = m;
    const std::size_t beforeYear = r.pos;
    // After "2-Jan" the year needs the same dash, so "2-Jan 2025" leaves 2025 unread and the whole
    // text fails. Without a separator a dot and a comma may stand before the year, and the comma
    // expression is true either way.
    if (sep ? r.mark(sep) : (r.mark('.'), r.mark(','), true)) optionalYear(r, out);
    if (out.year < 0) r.pos = beforeYear;
    out.date = true;
    return true;
}

// 15:04, 15:04:05, 15:04:05.1234567, 3:04:05 PM, 3 PM.
bool timeOfDay(Reader& r, Reading& out) {
    const std::size_t start = r.pos;
    int h = 0, mi = 0, sec = 0;
    int64_t fraction = 0;
    if (!r.number(1, 2, h)) return false;
    const bool withMinutes = r.mark(':');
    if (withMinutes) {
        if (!r.number(1, 2, mi)) {
            r.pos = start;
            return false;
        }
        if (r.mark(':')) {
            if (!r.number(1, 2, sec)) {
                r.pos = start;
                return false;
            }
            // The dot counts as the start of a fraction only when digits follow it.
            if (r.isMark(0, '.') && r.peek(1) && r.peek(1)->kind == Token::Number) {
                r.mark('.');
                const std::string_view digits = r.peek()->text;
                if (digits.size() > 7) {
                    r.pos = start;
                    return false;
                }
                // Pads to seven digits, the resolution of a tick: ".5" becomes 5,000,000. Longer
                // fractions have been refused above rather than rounded.
                for (std::size_t i = 0; i < 7; ++i) fraction = fraction * 10 + (i < digits.size() ? digits[i] - '0' : 0);
                ++r.pos;
            }
        }
    }
    const bool pm = r.isWord(0, "pm");
    const bool am = r.isWord(0, "am");
    if (am || pm) {
        ++r.pos;
        // Only the twelve-hour form is limited here. An hour such as 25 in "25:00" passes this
        // function and is refused later by fromCivil().
        if (h > 12) {
            r.pos = start;
            return false;
        }
        // 3 PM becomes 15 and 12 PM stays 12, while 12 AM becomes 0.
        if (pm && h != 12) h += 12;
        if (am && h == 12) h = 0;
    } else if (!withMinutes) {
        // A bare number is no time; it needs minutes or AM/PM beside it.
        r.pos = start;
        return false;
    }
    out.hour = h;
    out.minute = mi;
    out.second = sec;
    out.fraction = fraction;
    return true;
}

// Z, GMT, UTC, +02:00, -0530, +2.
bool zone(Reader& r, Reading& out) {
    // A name ends the zone, so "UTC+2" leaves "+2" unread and parseInvariant() rejects the text.
    if (r.word("z") || r.word("gmt") || r.word("utc")) {
        out.offsetMinutes = 0;
        return true;
    }
    const std::size_t start = r.pos;
    const int sign = r.mark('+') ? 1 : r.mark('-') ? -1 : 0;
    if (sign == 0) return false;
    int hh = 0, mm = 0;
    std::size_t digits = 0;
    if (!r.number(1, 4, hh, &digits) || digits == 3) {
        r.pos = start;
        return false;
    }
    // Four digits hold hours and minutes together: "-0530" reads as 530, splits into 5 and 30, and
    // gives -330 minutes.
    if (digits == 4) {
        mm = hh % 100;
        hh /= 100;
    } else if (r.mark(':') && !r.number(2, 2, mm)) {
        r.pos = start;
        return false;
    }
    if (hh > 14 || mm > 59) {
        r.pos = start;
        return false;
    }
    out.offsetMinutes = sign * (hh * 60 + mm);
    return true;
}

// The local time at the instant `utc` names, by the device's time zone.
std::optional<DateTime> utcToLocal(DateTime utc) {
    // Whole seconds only; the fraction is added back at the end, as a change of zone does not
    // touch it.
    const std::time_t t = static_cast<std::time_t>(utc.toUnixSeconds());
    std::tm local{};
    if (!localtime_r(&t, &local)) return std::nullopt;
    // tm_year counts from 1900 and tm_mon from 0. A leap second of 60 is held at 59, because
    // fromCivil() refuses 60.
    auto whole = DateTime::fromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                     local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec);
    // Close to either end of the range the local time can fall outside it although the UTC time
    // did not.
    if (!whole) return std::nullopt;
    return DateTime::fromTicks(whole->ticks() + utc.ticks() % DateTime::ticksPerSecond);
}

}  // namespace

std::optional<DateTime> DateTime::fromTicks(int64_t ticks) {
    if (ticks < 0 || ticks > maxTicks) return std::nullopt;
    return DateTime(ticks);
}

std::optional<DateTime> DateTime::fromCivil(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    // Moves the day count from 1970-01-01 to 0001-01-01, where ticks begin.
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
    // ticks_ is never negative, so quotient and remainder split it into a day and a time within
    // that day without correction.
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

// The fraction is dropped, so reading the text back with parseGeneral() gives
// truncatedToSeconds(), not always the same value.
std::string DateTime::formatGeneral() const {
    Civil c = toCivil();
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", c.month, c.day, c.year, c.hour, c.minute, c.second);
}

std::optional<DateTime> DateTime::parseGeneral(std::string_view text) {
    Cursor in(trimmed(text));
    // Left unset on purpose of the chain below: they are read only when every number() in it
    // succeeded and so filled its own variable.
    int month, day, year, hour, minute, second;
    if (in.number(1, 2, month) && in.literal('/') && in.number(1, 2, day) && in.literal('/') &&
        in.number(4, 4, year) && in.literal(' ') && in.number(1, 2, hour) && in.literal(':') &&
        in.number(1, 2, minute) && in.literal(':') && in.number(1, 2, second) && in.atEnd())
        return fromCivil(year, month, day, hour, minute, second);
    return std::nullopt;
}

std::optional<DateTime> DateTime::parseInvariant(std::string_view text) {
    const auto tokens = tokenize(text);
    if (!tokens || tokens->empty()) return std::nullopt;
    Reader r(*tokens);
    Reading p;
    p.weekday = r.weekday();
    if (p.weekday >= 0) r.mark(',');
    // Each form gives back its tokens on failure, so the three can be tried in turn from the same
    // place.
    auto date = [&] { return numericDate(r, p) || monthFirst(r, p) || dayFirst(r, p); };
    if (date()) {
        r.mark(',');
        if (r.word("t")) {
            // After a T the time is required; after a blank or comma it may be absent.
            if (!timeOfDay(r, p)) return std::nullopt;
        } else {
            timeOfDay(r, p);
        }
    } else if (timeOfDay(r, p)) {
        // With the time in front the date is optional. Tokens it cannot read stay behind and fail
        // the atEnd() test.
        date();
    } else {
        return std::nullopt;
    }
    zone(r, p);
    // A weekday needs a date to be checked against, so "Monday 15:04" is refused.
    if (!r.atEnd() || (p.weekday >= 0 && !p.date)) return std::nullopt;

    if (!p.date || p.year < 0) {
        // Read once, so that month, day and year come from the same moment even around midnight.
        const Civil today = WallClock::nowLocal().toCivil();
        if (!p.date) {
            p.month = today.month;
            p.day = today.day;
        }
        // "Feb 29" without a year therefore reads only in a leap year; in others fromCivil()
        // refuses it.
        p.year = today.year;
    }
    auto whole = fromCivil(p.year, p.month, p.day, p.hour, p.minute, p.second);
    // Day 0, 0001-01-01, is a Monday, so the weekday test below adds 1 to make Sunday 0: (0 + 1) %
    // 7 gives 1.
    if (!whole) return std::nullopt;
    // A weekday that does not fit the date makes the text wrong, not the weekday ignorable.
    if (p.weekday >= 0 && (whole->ticks() / ticksPerDay + 1) % 7 != p.weekday) return std::nullopt;
    auto value = fromTicks(whole->ticks() + p.fraction);
    if (!value || !p.offsetMinutes) return value;
    // A zone's clock shows UTC plus its offset, so the offset is subtracted: 02:00 at +02:00 is
    // 00:00 UTC. This can leave the range near its ends, hence the optional.
    auto utc = fromTicks(value->ticks() - static_cast<int64_t>(*p.offsetMinutes) * 60 * ticksPerSecond);
    if (!utc) return std::nullopt;
    return utcToLocal(*utc);
}

std::optional<DateTime> DateTime::parseIso(std::string_view text) {
    // The text is not trimmed and the field widths are fixed, so a blank at either end, a fraction
    // or a trailing Z gives std::nullopt.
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
    // floor rounds towards the past even before 1970, which keeps the fraction from being
    // negative.
    auto whole = floor<seconds>(sinceEpoch);
    int64_t fraction = duration_cast<duration<int64_t, std::ratio<1, DateTime::ticksPerSecond>>>(sinceEpoch - whole).count();
    std::time_t t = static_cast<std::time_t>(whole.count());
    std::tm local{};
    std::optional<DateTime> now;
    // A leap second shows up as :60, which a DateTime has no room for.
    if (localtime_r(&t, &local))
        now = DateTime::fromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                  local.tm_sec > 59 ? 59 : local.tm_sec);
    // If the local conversion fails, the UTC time is used, and if that is out of range too, the
    // minimum value, so callers always get a valid DateTime.
    if (!now) now = DateTime::fromUnixSeconds(whole.count());
    if (!now) return DateTime::minValue();
    // Added last, because fromCivil() and fromUnixSeconds() take whole seconds.
    return DateTime::fromTicks(now->ticks() + fraction).value_or(*now);
}

// Passing std::nullopt goes back to the system clock.
void WallClock::setFixed(std::optional<DateTime> fixed) { fixedNow = fixed; }

}  // namespace engine
