/*
 * Checks the CSV text built from session records, down to its exact bytes, along with the time
 * stamps and unit prices that go into it. The tests build records from one fixed UTC instant and
 * pass in a function that gives the zone's offset, so the results don't hang on the machine's own
 * time zone. The text is then cut into rows and compared with literal Japanese headings and
 * values. Prices are read from a fake profile.
 */
#include "history/csv_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/fake_profile.h"

namespace varnel {
namespace {

constexpr std::int64_t kDec18 = 1'797'552'000'000;  // 2026-12-18T00:00:00Z

int tokyo(std::int64_t) {
  return 9 * 3600;
}
// A zone that moves from UTC-5 to UTC-4 at kDec18 + 12 h, as summer time does.
int moving(std::int64_t utcSeconds) {
  // The argument is in seconds while kDec18 is in milliseconds, hence the division by 1000.
  return utcSeconds < kDec18 / 1000 + 12 * 3600 ? -5 * 3600 : -4 * 3600;
}

// A final CR LF adds no empty row. Text left after the last CR LF gets a marker, so a missing line
// end makes the comparison fail instead of passing unseen.
std::vector<std::string> lines(const std::string& csv) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t end = csv.find("\r\n", at);
    if (end == std::string::npos) {
      out.push_back(csv.substr(at) + " <no CR LF>");
      break;
    }
    out.push_back(csv.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

TEST(IsoLocalTime, TheLocalClockWithItsOffset) {
  // Milliseconds are cut, not rounded: 5,999 ms shows as 05.
  EXPECT_EQ(isoLocalTime(kDec18 + 5'999, 9 * 3600), "2026-12-18T09:00:05+09:00");
  EXPECT_EQ(isoLocalTime(kDec18 + 999, -5 * 3600), "2026-12-17T19:00:00-05:00");
  EXPECT_EQ(isoLocalTime(kDec18 + 14 * 86'400'000, 9 * 3600 + 1800), "2027-01-01T09:30:00+09:30");
  EXPECT_EQ(isoLocalTime(951'782'400'000, 0), "2000-02-29T00:00:00+00:00");
  EXPECT_EQ(isoLocalTime(0, 0), "1970-01-01T00:00:00+00:00");
}

TEST(SessionsCsv, ABomAHeaderAndOneRowPerSession) {
  const std::vector<SessionRecord> sessions = {
      {LineKind::phone, kDec18, kDec18 + 125'500, 125, 180, 180, "isp", LineSource::networkManager,
       SessionEnd::limit},
      {LineKind::net, kDec18 + 43'000'000, kDec18 + 43'420'000, 420, 420, 60, "say \"hi\", ok",
       LineSource::pppd, SessionEnd::signal},
  };
  const std::string csv = sessionsCsv(sessions, {}, &tokyo);
  // The UTF-8 byte order mark takes three bytes, which substr(3) skips below so that the header
  // compares cleanly.
  ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF"));
  EXPECT_EQ(lines(csv.substr(3)),
            (std::vector<std::string>{
                "種別,開始,終了,接続時間(秒),繰り上げ後(秒),繰り上げ単位(秒),接続名,接続元,終了",
                "電話,2026-12-18T09:00:00+09:00,2026-12-18T09:02:05+09:00,125,180,180,isp,"
                "NetworkManager,上限で切断",
                "ネット,2026-12-18T20:56:40+09:00,2026-12-18T21:03:40+09:00,420,420,60,"
                "\"say \"\"hi\"\", ok\",pppd,シグナルで終了",
            }));
}

// The start, 11:00 UTC, is before the change and reads 06:00-05:00; the end, 13:00 UTC, is after
// it and reads 09:00-04:00. The clocks differ by three hours, yet the length stays 7200 s.
TEST(SessionsCsv, EachTimeInTheOffsetOfItsOwnMoment) {
  const std::vector<SessionRecord> sessions = {{LineKind::phone, kDec18 + 11 * 3'600'000,
                                                kDec18 + 13 * 3'600'000, 7200, 7200, 180, "isp",
                                                LineSource::networkManager, SessionEnd::user}};
  const std::vector<std::string> rows = lines(sessionsCsv(sessions, {}, &moving));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1],
            "電話,2026-12-18T06:00:00-05:00,2026-12-18T09:00:00-04:00,7200,7200,180,isp,"
            "NetworkManager,手動で切断");
}

TEST(SessionsCsv, TheCostColumnOnlyWhereAPriceIsSet) {
  const std::vector<SessionRecord> sessions = {
      {LineKind::phone, kDec18, kDec18 + 200'000, 200, 360, 180, "isp", LineSource::networkManager,
       SessionEnd::normal},
      {LineKind::net, kDec18, kDec18 + 60'000, 60, 60, 60, "isp", LineSource::networkManager,
       SessionEnd::exit}};
  // The phone price is 10 and the net price 0. The phone row costs 360 / 180 = 2 units, so 20; the
  // net row keeps an empty last field, so the columns still line up.
  const std::vector<std::string> priced = lines(sessionsCsv(sessions, {10, 0}, &tokyo));
  ASSERT_EQ(priced.size(), 3u);
  EXPECT_TRUE(priced[0].ends_with(",終了,料金(目安)(円)"));
  EXPECT_TRUE(priced[1].ends_with(",通常,20"));
  EXPECT_TRUE(priced[2].ends_with(",終了時,"));
  for (const std::string& row : lines(sessionsCsv(sessions, {}, &tokyo))) {
    EXPECT_EQ(row.find("料金"), std::string::npos);
  }
}

TEST(UnitPrices, ReadFromTheSettingsAndZeroWhenAbsent) {
  FakeProfile profile;
  EXPECT_FALSE(loadUnitPrices(profile).any());
  profile.ints["Settings/PricePerUnitP"] = 10;
  const UnitPrices prices = loadUnitPrices(profile);
  EXPECT_EQ(prices.of(LineKind::phone), 10u);
  EXPECT_EQ(prices.of(LineKind::net), 0u);
}

}  // namespace
}  // namespace varnel
