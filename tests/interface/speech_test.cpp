// Battle speech on an injected clock: spaced voices a quarter second apart,
// immediate ones at once, replies, and the sound that goes with kinds 33/34.
#include "interface/speech.h"

#include "base/clock.h"
#include "tests/interface/actor_ops_fixture.h"

namespace actor_ops_test {
namespace {

// The fake time in nanoseconds, shared by the fixture and the clock function, which has no other
// way to reach a test's state. SetUp puts it back to 0, so each test starts at the same moment.
std::int64_t speech_clock_ns = 0;
bool speech_clock(std::int64_t& ns) {
  ns = speech_clock_ns;
  return true;
}

class Speech : public ActorOps {
 protected:
  void SetUp() override {
    ActorOps::SetUp();
    speech_clock_ns = 0;
    SetClockSource(&speech_clock);
    // The player takes the first candidate and records it as "id:kind@milliseconds", so one string
    // comparison checks who spoke, what and when.
    I::set_voice_player([this](const I::voice_list_t& candidates, I::voice_request_t& played) {
      played = candidates.front();
      spoken.push_back(std::to_string(played.data_id) + ":" + std::to_string(played.kind) + "@" +
                       std::to_string(speech_clock_ns / 1000000));
      return true;
    });
    I::set_voice_effect([this](const char* name) { effects.push_back(name); });
  }
  void TearDown() override {
    I::reset_speech();
    SetClockSource(nullptr);
    ActorOps::TearDown();
  }
  // Moves the clock to the milliseconds and steps the core once.
  void at(std::int64_t ms) {
    // The step passes 0 seconds, so waits can end only through the injected clock: at(250) sets
    // 250,000,000 ns.
    speech_clock_ns = ms * 1000000;
    step(0.0);
  }
  void say(std::int32_t id, std::int32_t kind, const I::reply_table_t& replies = {}) {
    I::play_voice_request({id, 0, kind}, *core, replies);
  }

  std::vector<std::string> spoken;
  std::vector<std::string> effects;
};

TEST_F(Speech, SpacedVoicesOfOneUnitComeAQuarterSecondApart) {
  say(5, 2);
  say(5, 20);
  say(5, 3);  // immediate: at once, but it too keeps the unit quiet a while
  EXPECT_EQ(spoken, (std::vector<std::string>{"5:2@0", "5:3@0"}));
  // At 200 ms the queued kind 20 is still 50 ms short of unit 5's quarter second, so the count
  // stays at two.
  at(200);
  EXPECT_EQ(spoken.size(), 2u);
  at(250);
  EXPECT_EQ(spoken.back(), "5:20@250");
  EXPECT_TRUE(effects.empty());
}

TEST_F(Speech, AReplyWaitsForTheSpeakersQuarterSecondAndKinds33And34BringTheirSound) {
  // The table is keyed by the kind spoken: a 33 is answered by unit 8 with kind 21. The later 34
  // is said with an empty table.
  const I::reply_table_t replies{{33, {8, 0, 21}}};
  say(5, 33, replies);
  EXPECT_EQ(spoken, (std::vector<std::string>{"5:33@0"}));
  EXPECT_EQ(effects, (std::vector<std::string>{"sc025"}));
  at(100);
  say(5, 34);
  EXPECT_EQ(spoken.size(), 1u) << "the answer and unit 5 wait for the quarter second";
  // The sound of kind 34 waits with its voice; it is not played when the request is made.
  EXPECT_EQ(effects.size(), 1u);
  at(250);
  EXPECT_EQ(spoken, (std::vector<std::string>{"5:33@0", "5:34@250", "8:21@250"})) << "the answer answers nothing";
  EXPECT_EQ(effects.size(), 2u);
}

TEST_F(Speech, AListPlaysItsImmediateCandidateAndEachUnitsSpacedOnes) {
  say(6, 2);  // unit 6 has just spoken
  // Drops "6:2@0" from the record but leaves unit 6's quarter second running, so its kind 15 is
  // the one held back until 250.
  spoken.clear();
  I::voice_list_t list{{6, 0, 15}, {7, 0, 5}, {9, 0, 16}};
  I::play_voice_list(list, *core, {});
  EXPECT_EQ(spoken, (std::vector<std::string>{"7:5@0", "9:16@0"}));
  at(250);
  EXPECT_EQ(spoken.back(), "6:15@250");
}

TEST_F(Speech, TheManagerLeavesWithItsLastQueueAndComesBack) {
  say(5, 2);
  // A weak pointer, so that the test itself does not keep the manager alive.
  std::weak_ptr<I::speak_t> first = I::speak_t::instance(*core);
  say(5, 2);
  at(300);
  at(310);
  EXPECT_TRUE(first.expired()) << "nothing queued any more";
  at(600);
  say(5, 2);
  say(5, 2);
  EXPECT_FALSE(I::speak_t::instance(*core)->queues.empty());
  at(900);
  // Two voices from each round: one at once and one from the queue, the second round through a
  // manager made anew.
  EXPECT_EQ(spoken.size(), 4u);
}

TEST_F(Speech, TheFacadesVoiceCommandsSpeakAndKeepTheirTraceLines) {
  run(screen->voice(5, 2));
  // A null request speaks nothing, yet still leaves its trace line.
  run(screen->speak(nullptr, {}));
  run(screen->speak_list({{7, 0, 4}}, {}));
  EXPECT_EQ(spoken, (std::vector<std::string>{"5:2@0", "7:4@0"}));
  EXPECT_EQ(trace, (std::vector<std::string>{"voice(0x00000005,2)", "speak(null,{})", "speak_list([(7,0,4)],{})"}));
}

}  // namespace
}  // namespace actor_ops_test
