/*
 * Tests Format's number text, as fixed decimals or shortest round-trip form, and its ISO 8601
 * timestamps. Writing gives local time with microseconds; reading takes many ISO forms, with or
 * without a zone. The local zone comes from TZ, either a fixed +5:30 zone in the fixture or zones
 * with summer-time rules through ZoneScope. Both save and restore TZ so later tests see the zone
 * they had before.
 */
#include "format.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace std::chrono;
using namespace std::chrono_literals;
using fw::Format;

namespace {

// Local time is India Standard Time (UTC+5:30) here, so local and UTC forms differ.
constexpr auto istOffset = 5h + 30min;

// The process's local zone set to `zone` (a TZ value) for the life of the object.
class ZoneScope {
public:
    // Whether TZ was set is kept apart from its value, so an unset variable is unset again on exit
    // rather than left empty. Copying is deleted so the restore happens once.
    explicit ZoneScope(const char *zone) : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) { qputenv("TZ", zone); }
    ~ZoneScope() {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    QByteArray m_saved;
    bool m_had;
};

// "IST-5:30" is a POSIX TZ value, where a negative offset lies east of UTC, so local time is UTC +
// 5:30.
class LocalTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = qgetenv("TZ");
        m_had = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "IST-5:30");
    }
    void TearDown() override {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
    }

private:
    QByteArray m_saved;
    bool m_had = false;
};

// Adds the given time of day to midnight UTC of the given date.
Format::TimePoint utc(int y, unsigned mo, unsigned d, hours h, minutes mi, seconds s, microseconds us = 0us) {
    return Format::TimePoint{sys_days{year{y} / month{mo} / day{d}}} + h + mi + s + us;
}

// Rounding works on the stored binary value. 1.005 and 2.675 are stored just below the half and
// round down, while 2.5 is exact and goes away from zero to 3. 999.999 carries into a new digit.
// NaN and the infinities come out as words.
TEST(Format, FixedDecimals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int decimals;
        const char *text;
    };
    const std::vector<Case> cases = {
        {1234.5, 2, "1234.50"},
        {0, 2, "0.00"},
        {1234567.891, 2, "1234567.89"},  // no grouping
        {-0.0, 2, "-0.00"},              // the sign as printf keeps it
        {-0.001, 2, "-0.00"},
        {-12.345678, 3, "-12.346"},
        {2.5, 0, "3"},  // halves away from zero
        {-2.5, 0, "-3"},
        {0.125, 2, "0.13"},
        {1.005, 2, "1.00"},  // stored as 1.00499...
        {2.675, 2, "2.67"},
        {999.999, 2, "1000.00"},  // carry through every digit
        {9.5, 0, "10"},
        {75.8, 0, "76"},
        {0.1 + 0.2, 17, "0.30000000000000004"},
        {1e21, 1, "1000000000000000000000.0"},
        {5e-324, 2, "0.00"},
        {nan, 2, "NaN"},
        {inf, 2, "Infinity"},
        {-inf, 0, "-Infinity"},
    };
    for (const Case &c : cases) EXPECT_EQ(Format::fixed(c.value, c.decimals).toStdString(), c.text) << c.value << " with " << c.decimals;
}

// Whole numbers get ".0". Plain digits last up to 1e20 and down to 0.000001; 1e21 and 1e-7 switch
// to an exponent. Every finite result must read back as the same double.
TEST(Format, ShortestRoundTripWithPointZeroForWholeNumbers) {
    struct Case {
        double value;
        const char *text;
    };
    const std::vector<Case> cases = {
        {250, "250.0"},
        {99.5, "99.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000.0"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {-2.5, "-2.5"},
        {100, "100.0"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {123e-20, "1.23e-18"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
    };
    for (const Case &c : cases) {
        const QString text = Format::shortest(c.value);
        EXPECT_EQ(text.toStdString(), c.text);
        if (std::isfinite(c.value)) {
            EXPECT_EQ(text.toDouble(), c.value) << c.text;  // reads back as the same double
        }
    }
}

// 08:35:09 UTC plus 5:30 is 14:05:09 local. 123000 µs prints as .123 and a whole second as .000,
// so at least three fraction digits appear, and six only when the microseconds need them. 18:30
// UTC is already midnight of the next local day, and the 1969 case shows times before the epoch.
TEST_F(LocalTimeTest, IsoLocalTimestampsCarryMicrosecondsOnlyWhenThereAreAny) {
    EXPECT_EQ(Format::isoLocal(utc(2025, 3, 1, 8h, 35min, 9s, 123456us)).toStdString(), "2025-03-01T14:05:09.123456");
    EXPECT_EQ(Format::isoLocal(utc(2025, 3, 1, 8h, 35min, 9s, 123000us)).toStdString(), "2025-03-01T14:05:09.123");
    EXPECT_EQ(Format::isoLocal(utc(2025, 3, 1, 18h, 30min, 0s)).toStdString(), "2025-03-02T00:00:00.000");
    EXPECT_EQ(Format::isoLocal(utc(1969, 12, 31, 23h, 59min, 59s, 999999us)).toStdString(), "1970-01-01T05:29:59.999999");
    // system_clock's nanoseconds are cut to microseconds.
    const system_clock::time_point precise{sys_days{2025y / 3 / 1} + 8h + 35min + 9s + 123456789ns};
    EXPECT_EQ(Format::isoLocal(precise).toStdString(), "2025-03-01T14:05:09.123456");
}

// Text without a zone reads as local time, so the expected UTC is 5:30 earlier. With a zone its
// offset is taken off: 14:05:09+05:30 is 08:35:09 UTC and 14:05:09-0800 is 22:05:09 UTC. Fractions
// beyond six digits round to the microsecond, so .9999996 rolls into the next day; 24:00:00 is the
// next midnight.
TEST_F(LocalTimeTest, ReadsIsoDateTimesWithAndWithoutZones) {
    struct Case {
        const char *text;
        Format::TimePoint expected;
    };
    const std::vector<Case> cases = {
        {"2025-03-01T14:05:09.123456", utc(2025, 3, 1, 14h, 5min, 9s, 123456us) - istOffset},
        {"2025-03-01T14:05:09.123", utc(2025, 3, 1, 14h, 5min, 9s, 123000us) - istOffset},
        {"2025-03-01T14:05:09", utc(2025, 3, 1, 14h, 5min, 9s) - istOffset},
        {"2025-03-01 14:05", utc(2025, 3, 1, 14h, 5min, 0s) - istOffset},
        {"2025-03-01", utc(2025, 3, 1, 0h, 0min, 0s) - istOffset},
        {"2025-03-01T14:05:09Z", utc(2025, 3, 1, 14h, 5min, 9s)},
        {"2025-03-01T14:05:09.5+05:30", utc(2025, 3, 1, 8h, 35min, 9s, 500000us)},
        {"2025-03-01T14:05:09-0800", utc(2025, 3, 1, 22h, 5min, 9s)},
        {"2025-03-01T14:05:09+01", utc(2025, 3, 1, 13h, 5min, 9s)},
        {"20250301T140509Z", utc(2025, 3, 1, 14h, 5min, 9s)},
        {"2025-03-01T14:05:09,25z", utc(2025, 3, 1, 14h, 5min, 9s, 250000us)},
        {"2025-03-01T14:05:09.1234567Z", utc(2025, 3, 1, 14h, 5min, 9s, 123457us)},  // rounded
        {"2025-03-01T14:05:09.123456789Z", utc(2025, 3, 1, 14h, 5min, 9s, 123457us)},
        {"2025-03-01T23:59:59.9999996Z", utc(2025, 3, 2, 0h, 0min, 0s)},
        {"2025-03-01T24:00:00Z", utc(2025, 3, 2, 0h, 0min, 0s)},
        {"2024-02-29T12:00:00Z", utc(2024, 2, 29, 12h, 0min, 0s)},
        {"+012025-03-01T00:00:00Z", utc(12025, 3, 1, 0h, 0min, 0s)},
    };
    for (const Case &c : cases) {
        const auto parsed = Format::parseIso(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->time_since_epoch().count(), c.expected.time_since_epoch().count()) << c.text;
    }
}

// Refused: empty text, out-of-range fields, 29 February in a non-leap year, anything past
// 24:00:00, a 24-hour offset, a bare sign, single-digit month and day, an empty fraction, and
// leading space.
TEST(Format, RefusesTextThatIsNotAnIsoDateTime) {
    for (const char *text :
         {"", "hello", "2025-13-01", "2025-02-30", "2023-02-29", "2025-03-01T25:00", "2025-03-01T14:60", "2025-03-01T14:05:60",
          "2025-03-01T14:05:09+", "2025-03-01T24:00:01Z", "2025-03-01T14:05:09+24:00", "2025-3-1", "2025-03-01T14:05:09.Z", " 2025-03-01"})
        EXPECT_FALSE(Format::parseIso(QString::fromLatin1(text)).has_value()) << text;
}

// isoLocal's output, read back in the same zone, gives the exact time point, microseconds
// included.
TEST_F(LocalTimeTest, WrittenTimestampsReadBackExactly) {
    for (const auto &t : {utc(2025, 3, 1, 8h, 35min, 9s, 123456us), utc(2025, 7, 15, 0h, 0min, 0s, 1us)}) {
        const auto back = Format::parseIso(Format::isoLocal(t));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, t);
    }
}

// A time in the spring gap reads with the offset in force before the change: in CET, 02:30 at +1
// is 01:30 UTC, and both 02:00 and 03:00 give 01:00 UTC. A repeated autumn time reads as its first
// pass: in CET, 02:30 at +2 is 00:30 UTC; in EST, 01:30 at −4 is 05:30 UTC.
TEST(Format, EveryLocalTimeReadsAlsoAroundTheClockChanges) {
    struct Case {
        const char *zone;
        const char *text;
        Format::TimePoint expected;
    };
    const std::vector<Case> cases = {
        // Central Europe: summer time from 01:00 UTC on the last Sunday of March to
        // 01:00 UTC on the last Sunday of October.
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2025-03-30T01:59:59", utc(2025, 3, 30, 0h, 59min, 59s)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2025-03-30T02:30:00.250", utc(2025, 3, 30, 1h, 30min, 0s, 250000us)},  // gap
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2025-03-30T02:00", utc(2025, 3, 30, 1h, 0min, 0s)},                    // gap
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2025-03-30T03:00", utc(2025, 3, 30, 1h, 0min, 0s)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2025-10-26T02:30", utc(2025, 10, 26, 0h, 30min, 0s)},  // shown twice: first
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2025-10-26T03:30", utc(2025, 10, 26, 2h, 30min, 0s)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2025-07-01T12:00", utc(2025, 7, 1, 10h, 0min, 0s)},
        // US Eastern: the clocks change at 02:00 local time, behind UTC.
        {"EST5EDT,M3.2.0,M11.1.0", "2025-03-09T02:30", utc(2025, 3, 9, 7h, 30min, 0s)},  // gap
        {"EST5EDT,M3.2.0,M11.1.0", "2025-03-09T03:00", utc(2025, 3, 9, 7h, 0min, 0s)},
        {"EST5EDT,M3.2.0,M11.1.0", "2025-11-02T01:30", utc(2025, 11, 2, 5h, 30min, 0s)},  // shown twice: first
        {"EST5EDT,M3.2.0,M11.1.0", "2025-11-02T02:30", utc(2025, 11, 2, 7h, 30min, 0s)},
        {"EST5EDT,M3.2.0,M11.1.0", "2025-01-15T23:59:59", utc(2025, 1, 16, 4h, 59min, 59s)},
    };
    for (const Case &c : cases) {
        const ZoneScope zone(c.zone);
        const auto parsed = Format::parseIso(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.zone << " " << c.text;
        EXPECT_EQ(parsed->time_since_epoch().count(), c.expected.time_since_epoch().count()) << c.zone << " " << c.text;
    }
}

// Only one case is ambiguous. 06:30 UTC on 2 November is 01:30 EST, the second pass of that hour,
// and it reads back as 05:30 UTC. The CET October case, 00:30 UTC, is the first pass and reads
// back exactly.
TEST(Format, WrittenTimestampsReadBackAcrossTheClockChanges) {
    for (const char *zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"}) {
        const ZoneScope scope(zone);
        for (const auto &t : {utc(2025, 3, 30, 1h, 0min, 0s), utc(2025, 10, 26, 0h, 30min, 0s), utc(2025, 3, 9, 7h, 0min, 0s),
                              utc(2025, 11, 2, 5h, 30min, 0s), utc(2025, 11, 2, 6h, 30min, 0s, 7us)}) {
            const auto back = Format::parseIso(Format::isoLocal(t));
            ASSERT_TRUE(back.has_value()) << zone;
            // The second pass of a repeated hour reads as its first: an hour earlier.
            const bool repeated = t == utc(2025, 11, 2, 6h, 30min, 0s, 7us) && std::string(zone).starts_with("EST");
            EXPECT_EQ(*back, repeated ? t - 1h : t) << zone << " " << Format::isoLocal(t).toStdString();
        }
    }
}

}  // namespace
