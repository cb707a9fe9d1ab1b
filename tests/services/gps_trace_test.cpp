// Recorded walks: NMEA and GPX fixtures with a bad line each, and the replay's pace.

#include "services/gps_trace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/gps_location.h"

namespace {

// Seven lines parse to two points and three skips. The GGA and RMC of 03:15:00 share an epoch and
// give one point, the GSV holds no position and counts neither way, and the last RMC is kept
// although it carries no checksum.
constexpr const char* kNmea =
    "$GPGGA,031500.00,1405.4527,N,09918.2745,E,1,08,0.9,12.5,M,,M,,*4B\r\n"
    "$GPRMC,031500.00,A,1405.4527,N,09918.2745,E,0.5,90.0,241226,,,A*6D\r\n"
    "$GPGSV,3,1,12,01,40,083,46*44\r\n"
    "$GPGGA,031502.00,1405.4600,N,09918.2800,E,1,08,1.0,12.0,M,,M,,*00\r\n"  // bad checksum
    "$GPGGA,031503.00,1405.4627,N,09918.2845,E,0,00,,,M,,M,,*72\r\n"         // no fix
    "garbage\r\n"
    "$GPRMC,031504.00,A,1405.4727,S,09918.2945,W,0.5,90.0,241226,,,A\r\n";  // no checksum

TEST(GpsTrace, NmeaKeepsOneFixAnEpochAndSkipsBadLines) {
  std::string problem;
  auto trace = tg::parseGpsTrace(kNmea, problem);
  ASSERT_TRUE(trace) << problem;
  EXPECT_EQ(trace->format, "NMEA");
  ASSERT_EQ(trace->points.size(), 2u);
  // The bad checksum, the fix of quality 0 and the garbage line.
  EXPECT_EQ(trace->skipped, 3);
  // NMEA packs degrees and minutes into one number: 1405.4527 is 14 degrees and 5.4527 minutes, so
  // the latitude is 14 + 5.4527 / 60, about 14.09088.
  EXPECT_NEAR(trace->points[0].latitude, 14 + 5.4527 / 60, 1e-9);
  EXPECT_NEAR(trace->points[0].longitude, 99 + 18.2745 / 60, 1e-9);
  // The height stands only in the GGA, so merging the RMC of the same epoch must not wipe it.
  EXPECT_DOUBLE_EQ(trace->points[0].altitude, 12.5);
  EXPECT_DOUBLE_EQ(trace->points[0].time, 0);
  // The letters S and W carry the sign, so both coordinates of this point turn negative.
  EXPECT_NEAR(trace->points[1].latitude, -(14 + 5.4727 / 60), 1e-9);
  EXPECT_NEAR(trace->points[1].longitude, -(99 + 18.2945 / 60), 1e-9);
  // Time counts in seconds from the first kept point: 03:15:04 less 03:15:00 is 4, and the skipped
  // lines between them do not shift it.
  EXPECT_DOUBLE_EQ(trace->points[1].time, 4);
}

TEST(GpsTrace, GpxReadsTimedPointsAndStepsASecondWithoutTimes) {
  // The middle point has a word for its latitude, so it must cost one skip and leave its
  // neighbours as they are.
  const char* timed = R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test"><trk><trkseg>
  <trkpt lat="14.0909" lon="99.3046"><ele>10</ele><time>2026-12-24T03:15:00Z</time></trkpt>
  <trkpt lat="north" lon="99.3047"><time>2026-12-24T03:15:05Z</time></trkpt>
  <trkpt lat="14.0911" lon="99.3048"><time>2026-12-24T03:15:10.5Z</time></trkpt>
</trkseg></trk></gpx>)";
  std::string problem;
  auto trace = tg::parseGpsTrace(timed, problem);
  ASSERT_TRUE(trace) << problem;
  EXPECT_EQ(trace->format, "GPX");
  EXPECT_EQ(trace->skipped, 1);
  ASSERT_EQ(trace->points.size(), 2u);
  EXPECT_DOUBLE_EQ(trace->points[0].altitude, 10);
  // 03:15:10.5 less 03:15:00 is 10.5, so the fraction of a second has to survive the parsing.
  EXPECT_DOUBLE_EQ(trace->points[1].time, 10.5);
  EXPECT_DOUBLE_EQ(trace->points[1].latitude, 14.0911);

  // These points mix self-closed elements with an opened and closed one, and both forms have to be
  // read.
  const char* untimed = R"(<gpx version="1.1"><trk><trkseg>
  <trkpt lat="1" lon="2"/><trkpt lat="3" lon="4"></trkpt><trkpt lat="5" lon="6"/>
</trkseg></trk></gpx>)";
  trace = tg::parseGpsTrace(untimed, problem);
  ASSERT_TRUE(trace) << problem;
  ASSERT_EQ(trace->points.size(), 3u);
  // Without times the points fall at 0, 1 and 2 seconds, so the third is at 2.
  EXPECT_DOUBLE_EQ(trace->points[2].time, 2);
  EXPECT_DOUBLE_EQ(trace->points[2].latitude, 5);

  // Text with no point in either format gives no trace at all, and the reason comes back through
  // problem.
  EXPECT_FALSE(tg::parseGpsTrace("nothing here\n", problem));
  EXPECT_NE(problem.find("no usable"), std::string::npos) << problem;
}

// A sentence with its checksum.
std::string nmea(const std::string& body) {
  unsigned sum = 0;
  // The sum is the XOR of the characters between the dollar sign and the star. The cast keeps a
  // negative char from setting bits above the low eight, which would print more than two hex
  // digits.
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  // The tail needs six bytes: the star, two digits, CR, LF and the closing zero.
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

TEST(GpsTrace, FieldsOutOfTheirRangesOrGrammarAreSkipped) {
  // Goes in front of each bad sentence, because a trace with no usable point is refused outright
  // and would have no skip count to check.
  const std::string good = nmea("GPGGA,031500.00,1405.4527,N,09918.2745,E,1,08,0.9,12.5,M,,M,,");
  // Each a sentence that must be skipped, and never read as some other place.
  const std::vector<std::string> bad = {
      "GPGGA,031501.00,9959.0000,N,09918.2745,E,1,08,0.9,12.5,M,,M,,",   // latitude 99.98
      "GPGGA,031502.00,14-5.0000,N,09918.2745,E,1,08,0.9,12.5,M,,M,,",   // a sign in the minutes
      "GPGGA,031503.00,1405.4527,N,18100.0000,E,1,08,0.9,12.5,M,,M,,",   // longitude 181
      "GPGGA,031504.00,1460.0000,N,09918.2745,E,1,08,0.9,12.5,M,,M,,",   // minute 60
      "GPGGA,031505.00,+405.4527,N,09918.2745,E,1,08,0.9,12.5,M,,M,,",   // a sign in the degrees
      "GPGGA,031506.00,1405.45e1,N,09918.2745,E,1,08,0.9,12.5,M,,M,,",   // an exponent
      "GPGGA,031507.00,1405.4527,N,09918.2745,E,1,08,0.9,1e9,M,,M,,",    // 10^9 m high
      "GPGGA,031508.00,1405.4527,N,09918.2745,E,1,08,0.9,high,M,,M,,",   // a height in words
      "GPRMC,031509.00,A,1405.4527,X,09918.2745,E,0.5,90.0,241226,,,A",  // no hemisphere
      "GPRMC,251510.00,A,1405.4527,N,09918.2745,E,0.5,90.0,241226,,,A",  // hour 25
      "GPRMC,03-511.0,A,1405.4527,N,09918.2745,E,0.5,90.0,241226,,,A",   // a sign in the time
  };
  for (const auto& body : bad) {
    SCOPED_TRACE(body);
    std::string problem;
    // nmea() gives the bad body a correct checksum, so the skip can only come from the field under
    // test.
    const auto trace = tg::parseGpsTrace(good + nmea(body), problem);
    ASSERT_TRUE(trace) << problem;
    EXPECT_EQ(trace->points.size(), 1u);
    EXPECT_EQ(trace->skipped, 1);
  }
  // A bad height or time drops the whole point here, even where its coordinates are fine.
  const std::vector<std::string> badPoints = {
      R"(<trkpt lat="95" lon="99.3"/>)",
      R"(<trkpt lat="14.09" lon="-180.5"/>)",
      R"(<trkpt lat="14-5.0000" lon="99.3"/>)",
      R"(<trkpt lat="nan" lon="99.3"/>)",
      R"(<trkpt lat="14.09" lon="99.3"><ele>100000000</ele></trkpt>)",
      R"(<trkpt lat="14.09" lon="99.3"><time>yesterday</time></trkpt>)",
  };
  for (const auto& point : badPoints) {
    SCOPED_TRACE(point);
    std::string problem;
    const auto trace = tg::parseGpsTrace(
        R"(<gpx><trk><trkseg><trkpt lat="14.1" lon="99.3"><ele> 12 </ele></trkpt>)" + point +
            "</trkseg></trk></gpx>",
        problem);
    ASSERT_TRUE(trace) << problem;
    ASSERT_EQ(trace->points.size(), 1u);
    // The good point's height is written with spaces around it and must still read as 12.
    EXPECT_DOUBLE_EQ(trace->points[0].altitude, 12);
    EXPECT_EQ(trace->skipped, 1);
  }
}

// The text as another encoding writes it, two bytes a unit.
std::string utf16(std::string_view ascii, bool bigEndian, bool mark) {
  // Neither mark contains a zero byte, so building the string from a plain literal does not cut it
  // short.
  std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (char c : ascii) {
    // An ASCII character has a zero high byte, so '<' (3C) becomes 00 3C in big-endian order and
    // 3C 00 in little-endian.
    if (bigEndian) out += '\0';
    out += c;
    if (!bigEndian) out += '\0';
  }
  return out;
}

TEST(GpsTrace, Utf16ByItsByteOrderMarkAndRefusedWithoutOne) {
  const std::string gpx =
      R"(<?xml version="1.0" encoding="UTF-16"?><gpx><trk><trkseg>)"
      R"(<trkpt lat="14.0909" lon="99.3046"/><trkpt lat="14.0911" lon="99.3048"/>)"
      "</trkseg></trk></gpx>";
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    std::string problem;
    const auto trace = tg::parseGpsTrace(utf16(gpx, bigEndian, true), problem);
    ASSERT_TRUE(trace) << problem;
    EXPECT_EQ(trace->format, "GPX");
    ASSERT_EQ(trace->points.size(), 2u);
    EXPECT_DOUBLE_EQ(trace->points[1].longitude, 99.3048);
    // The same bytes without the mark are refused with a message of their own, although the XML
    // declaration names UTF-16.
    EXPECT_FALSE(tg::parseGpsTrace(utf16(gpx, bigEndian, false), problem));
    EXPECT_NE(problem.find("UTF-16 without a byte-order mark"), std::string::npos) << problem;
  }
  std::string problem;
  // Here the text is UTF-8 behind a UTF-8 mark while its declaration still says UTF-16. It must
  // parse, so the declaration does not decide the encoding.
  EXPECT_TRUE(tg::parseGpsTrace("\xEF\xBB\xBF" + gpx, problem)) << problem;
}

TEST(GpsTrace, OnlyARegularFileWithinTheLimitIsRead) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("tg-trace-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // An ordinary open for reading waits on a FIFO until a writer comes, and none ever does here, so
  // the refusal must not depend on such an open.
  ASSERT_EQ(mkfifo((dir / "fifo.nmea").c_str(), 0600), 0);
  const auto big = dir / "big.nmea";
  std::ofstream(big) << nmea("GPGGA,031500.00,1405.4527,N,09918.2745,E,1,08,0.9,12.5,M,,M,,");
  // Growing the file to 67108865 bytes puts it one byte over the limit. It begins with a good
  // sentence, so its size is what gets it refused.
  std::filesystem::resize_file(big, tg::kLongestTraceBytes + 1);
  struct Case {
    std::filesystem::path file;
    const char* problem;
  };
  const Case cases[] = {{dir, "is a directory"},
                        {"/dev/zero", "is not a regular file"},
                        {dir / "fifo.nmea", "is not a regular file"},
                        {big, "over the limit of 67108864 bytes"}};
  struct NoClock final : tg::Clock {
    double deltaTime() const override { return 0; }
    double unscaledDeltaTime() const override { return 0; }
    double sinceStart() const override { return 0; }
    std::uint64_t frameCount() const override { return 0; }
  } clock;
  tg::GpsLocation gps(clock);
  struct NoLog final : tg::Log {
    void write(std::string_view) override {}
  } log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    std::string problem;
    EXPECT_FALSE(tg::GpsTraceReplay::open(c.file, 1, gps, clock, log, problem));
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
  std::filesystem::remove_all(dir);
}

// Time moves only when a test sets now, while deltaTime() stays at 0.5. A pace taken from
// deltaTime() would give 0.5 * 4 = 2 seconds and latitude 11 in the test below, not the expected
// 12.
struct StepClock final : tg::Clock {
  double deltaTime() const override { return 0.5; }
  double unscaledDeltaTime() const override { return 0.5; }
  double sinceStart() const override { return now; }
  std::uint64_t frameCount() const override { return 0; }
  double now = 0;
};

TEST(GpsTrace, ReplayFeedsTheLocationSourceAtTheChosenSpeed) {
  tg::GpsTrace trace;
  // Five points two seconds apart, with latitude 10 + i, so the latitude read back tells which
  // point was fed: 12 is the point at 4 seconds.
  for (int i = 0; i < 5; ++i) trace.points.push_back({2.0 * i, 10.0 + i, 20.0, 0, 5});
  StepClock clock;
  tg::GpsLocation gps(clock);
  tg::GpsTraceReplay replay(trace, 4, gps, clock);
  // Nothing moves until the map starts the location service.
  clock.now = 3;
  replay.poll();
  EXPECT_FALSE(gps.lastFix());
  gps.start(70, 0.1);
  replay.poll();
  ASSERT_EQ(gps.status(), tg::LocationStatus::Running);
  // The clock already stands at 3, which at four times real time would be 12 seconds and past the
  // end. The first point shows that the walk is timed from the start of the service.
  EXPECT_DOUBLE_EQ(gps.lastFix()->latitude, 10);
  // One second at four times real time is four seconds of the walk: the third point.
  clock.now = 4;
  replay.poll();
  EXPECT_DOUBLE_EQ(gps.lastFix()->latitude, 12);
  // (100 - 3) * 4 is 388 seconds, far beyond the last point at 8, and the replay stays on that
  // last point.
  clock.now = 100;
  replay.poll();
  EXPECT_DOUBLE_EQ(gps.lastFix()->latitude, 14);
}

}  // namespace
