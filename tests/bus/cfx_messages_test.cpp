// The messages made from a record: the envelope's fields, a row per Test
// with its times and result, the board's values as measurements, the
// failure's reason as a defect, and what a second save of a record sends.
#include "bus/cfx_messages.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {
// The stage times add up to the run: 1500 + 40,000 + 1000 ms = 42.5 s, the span from StartedAt to
// EndedAt. Changing one of them alone breaks the time checks below. FailureReason is filled just
// for a failed verdict.
RunRecord Sample(const char* verdictText) {
  RunRecord r;
  r.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  r.StartedAt = "2027-01-05T08:00:00.000Z";
  r.EndedAt = "2027-01-05T08:00:42.500Z";
  r.PartNumber = "DN-2010";
  r.HardwareType = "standard";
  r.SerialWritten = 1234;
  r.SoftwareVersion = "1.2.3.4";
  r.SelfTest = 0;
  r.FramesSent = 100;
  r.FramesEchoed = 99;
  r.FramesInError = 1;
  r.Stages = {{"Identify", 1500}, {"Link test", 40'000}, {"Serial number", 1000}};
  r.Verdict = verdictText;
  r.OperatorAccount = "anna";
  r.ConfigDigest = "ab12";
  if (r.Verdict == verdict::kFailed) r.FailureReason = "Link errors: 1";
  return r;
}

// Returns by value because the parsed document is a temporary; a reference into it would dangle
// once the function returns.
json Body(const BusMessage& m) { return json::parse(m.Json)["MessageBody"]; }
}  // namespace

TEST(CfxMessagesTest, EnvelopeNamesTheStationAndItsOwnId) {
  const BusMessage m = HeartbeatMessage("line7.station3", 60, 1'800'000'000'000);
  const json e = json::parse(m.Json);
  EXPECT_EQ(e["MessageName"], "CFX.Heartbeat");
  EXPECT_EQ(e["Version"], "2.0");
  EXPECT_EQ(e["Source"], "line7.station3");
  // The id inside the JSON and the one on the BusMessage must agree, since code that handles the
  // message by UniqueId does not parse the text.
  EXPECT_EQ(e["UniqueID"], m.UniqueId);
  EXPECT_TRUE(e["Target"].is_null());
  EXPECT_TRUE(e["RequestID"].is_null());
  EXPECT_EQ(e["TimeStamp"], FormatUtc(1'800'000'000'000));
  EXPECT_EQ(e["MessageBody"]["$type"], "CFX.Heartbeat, CFX");
  // The frequency goes in as seconds and comes out as a time span: 60 becomes one minute.
  EXPECT_EQ(e["MessageBody"]["HeartbeatFrequency"], "00:01:00.000");
  EXPECT_EQ(m.Kind, BusKind::Heartbeat);
  // A second call gets an id of its own, so two heartbeats can be told apart.
  EXPECT_NE(HeartbeatMessage("h", 60, 0).UniqueId, m.UniqueId);
}

TEST(CfxMessagesTest, UnitsTestedHasEachRowAndTheBoardsValues) {
  const RunRecord r = Sample(verdict::kPassed);
  const json b = Body(UnitsTestedMessage("h", r, 0));
  EXPECT_EQ(b["TransactionID"], r.Id);
  EXPECT_EQ(b["TestMethod"], "Functional");
  EXPECT_EQ(b["Tester"]["OperatorIdentifier"], "anna");
  EXPECT_EQ(b["RecipeName"], "DN-2010");
  EXPECT_EQ(b["RecipeRevision"], "ab12");
  // A reference into b, so b has to outlive it. Since b is const, operator[] does not add a
  // missing key, and looking one up is undefined in nlohmann::json.
  const json& unit = b["TestedUnits"][0];
  EXPECT_EQ(unit["UnitIdentifier"], "1234");
  EXPECT_EQ(unit["OverallResult"], "Passed");
  ASSERT_EQ(unit["Tests"].size(), 3u);
  EXPECT_EQ(unit["Tests"][1]["TestName"], "Link test");
  // Row times are not stored in the record but built by adding up the stages before: Identify
  // takes 1500 ms, so Link test starts at 08:00:01.500, and its 40,000 ms end it at 08:00:41.500.
  EXPECT_EQ(unit["Tests"][1]["TestStartTime"], "2027-01-05T08:00:01.500Z");
  EXPECT_EQ(unit["Tests"][1]["TestEndTime"], "2027-01-05T08:00:41.500Z");
  // Keyed by name so that the checks do not depend on the order of the measurements. The board's
  // values are looked for on the last row, index 2.
  std::map<std::string, json> values;
  for (const json& m : unit["Tests"][2]["Measurements"]) values[m["MeasurementName"]] = m;
  EXPECT_EQ(values["Frames sent"]["MeasuredValue"]["Value"], 100);
  EXPECT_EQ(values["Frames in error"]["MeasuredValue"]["Value"], 1);
  EXPECT_EQ(values["Software version"]["Value"], "1.2.3.4");
  // The record's SelfTest is a code in which 0 means passed, so it arrives here as true.
  EXPECT_EQ(values["Self test passed"]["Value"], true);
  // In seconds, for the whole run: 42,500 ms gives 42.5.
  EXPECT_EQ(values["Board time"]["MeasuredValue"]["Value"], 42.5);
  EXPECT_EQ(values["Row time"]["MeasuredValue"]["ValueUnits"], "s");
  EXPECT_TRUE(unit["Tests"][2]["DefectsFound"].empty());
}

TEST(CfxMessagesTest, FailureIsTheLastRowsDefectWithItsReason) {
  const json unit = Body(UnitsTestedMessage("h", Sample(verdict::kFailed), 0))["TestedUnits"][0];
  EXPECT_EQ(unit["OverallResult"], "Failed");
  // Rows before the last keep Passed although the unit failed; the verdict and its reason are
  // charged to the row where the run ended.
  EXPECT_EQ(unit["Tests"][0]["Result"], "Passed");
  EXPECT_EQ(unit["Tests"][2]["Result"], "Failed");
  ASSERT_EQ(unit["Tests"][2]["DefectsFound"].size(), 1u);
  EXPECT_EQ(unit["Tests"][2]["DefectsFound"][0]["Comments"], "Link errors: 1");
}

TEST(CfxMessagesTest, RecordSavedAgainSendsOnlyItsNewResult) {
  RunRecord r = Sample(verdict::kPassed);
  // A first save sends three messages in this order: the test result, the completed work, then the
  // change away from the testing state, whose duration is the 42.5 s of the run.
  const auto first = RecordMessages("h", r, 0);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].Name, "CFX.Production.TestAndInspection.UnitsTested");
  EXPECT_EQ(first[1].Name, "CFX.Production.WorkCompleted");
  EXPECT_EQ(Body(first[1])["Result"], "Completed");
  EXPECT_EQ(Body(first[2])["OldState"], resource_state::kTesting);
  EXPECT_EQ(Body(first[2])["OldStateDuration"], "00:00:42.500");
  // Revision 2 marks the record as saved again. The work was already reported complete and the
  // station has already left testing, so repeating those two messages would count them twice; the
  // corrected result alone goes out.
  r.Revision = 2;
  r.Verdict = verdict::kFailed;
  const auto again = RecordMessages("h", r, 0);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(Body(again[0])["TestedUnits"][0]["OverallResult"], "Failed");
}

TEST(CfxMessagesTest, WorkStartedWithoutASerialHasAnEmptyIdentifier) {
  RunRecord begun;
  begun.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  // The third argument is how long the previous state lasted: 90,000 ms becomes 00:01:30.000. The
  // state change comes before the work it opens.
  const auto messages = RunBegunMessages("h", begun, 90'000, 0);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(Body(messages[0])["NewState"], resource_state::kTesting);
  EXPECT_EQ(Body(messages[0])["OldStateDuration"], "00:01:30.000");
  const json b = Body(messages[1]);
  EXPECT_EQ(b["TransactionID"], begun.Id);
  // No serial has been set yet, so the identifier is an empty string and the record's Id in
  // TransactionID ties this message to the later result.
  EXPECT_EQ(b["PrimaryIdentifier"], "");
}

TEST(CfxMessagesTest, DurationsAndTimes) {
  // The day part appears once there is a full day: 90,061,001 ms is 1 day, 1 h, 1 min, 1 s and 1
  // ms. A negative duration, as from a clock set back, is written as zero.
  const std::pair<int64_t, const char*> cases[] = {{0, "00:00:00.000"},
                                                   {999, "00:00:00.999"},
                                                   {3'723'004, "01:02:03.004"},
                                                   {90'061'001, "1.01:01:01.001"},
                                                   {-5, "00:00:00.000"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(CfxDuration(ms), text) << ms;
  // The round trip keeps the milliseconds; text that is no time gives -1.
  EXPECT_EQ(ParseUtcMs(FormatUtc(1'800'000'123'456)), 1'800'000'123'456);
  EXPECT_EQ(ParseUtcMs("not a time"), -1);
  EXPECT_EQ(ParseUtcMs(""), -1);
}
