#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

namespace fw {

// The number and date texts the screens show and store, in one place.
class Format final {
public:
    // A UTC instant with microseconds (system_clock's own time points carry nanoseconds
    // and only reach the years 1678 to 2262).
    using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

    // `decimals` digits after the point, no grouping, no exponent: fixed(1234.5, 2) is
    // "1234.50". Rounded from the double's exact value, with halves away from zero
    // (fixed(2.5, 0) is "3", fixed(0.125, 2) is "0.13", fixed(1.005, 2) is "1.00" because
    // 1.005 is stored as 1.00499...), as people round money by hand where printf's
    // round-half-to-even would print a 2.5 stake as 2. The sign stays as the C locale
    // prints it: -0.0 and -0.001 give "-0.00". NaN and infinities print "NaN",
    // "Infinity", "-Infinity".
    static QString fixed(double value, int decimals);

    // The shortest text that reads back as the same double, with ".0" for whole numbers:
    // 250 -> "250.0", 99.5 -> "99.5", 0.1 + 0.2 -> "0.30000000000000004", -0.0 -> "-0.0".
    // Exponent form from 1e21 up and below 1e-6: "1e+21", "1.5e-7".
    static QString shortest(double value);

    // ISO-8601 local time without a zone: "2025-03-01T14:05:09.123", with three more digits
    // when the microseconds are not zero: "2025-03-01T14:05:09.123456".
    static QString isoLocal(TimePoint time);
    static QString isoLocal(std::chrono::system_clock::time_point time);
    static QString isoLocal(const QDateTime &time);

    // Reads ISO-8601 date-time text: "2025-03-01", "2025-03-01T14:05", "...T14:05:09",
    // a fraction of any length after "." or "," (kept to the microsecond, rounded), and "Z"
    // or an offset ("+05:30", "-0800", "+05"); without a zone the text is local time. The
    // basic forms without separators (20250301T140509Z) and a space instead of "T" are
    // accepted too. Anything else, or a field out of range, gives nullopt. Every local time
    // reads: one the clocks show twice is its first occurrence, one they skip reads with
    // the offset before the change (02:30 in Berlin's spring gap is 03:30 summer time).
    static std::optional<TimePoint> parseIso(QStringView text);
};

}  // namespace fw
