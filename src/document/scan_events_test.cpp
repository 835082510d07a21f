#include "document/scan_events.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/fatal_error.hpp"
#include "support/event_trace.hpp"

namespace kelvidor {
namespace {

using test_support::EventTrace;
using test_support::KeptBlocks;

// Every kind of event, with pages before, between and after them.
void report_all(ScanEvents& events, int round) {
  events.pages(round % 3);
  events.heading(1 + round % 9);
  events.caption(round % 2 == 0);
  events.pages(1);
  events.pages(2);
  events.chapter();
  // Texts of every length a line can capture, so that the blocks fill unevenly.
  events.entry(static_cast<Entry>(round % 3),
               std::string(static_cast<std::size_t>(round) % (CapturedText::kLimit + 1), 'x'));
  events.define(round % 2 == 0 ? SymbolKind::Heading : SymbolKind::Table, "NAME_12345");
  events.pages(round % 2);
  (void)events.reference(round % 2 == 0 ? "A" : "B-7");
}

TEST(ScanEventLogTest, ReplayGivesBackEveryEventInTheOrderReported) {
  EventTrace reported;
  KeptBlocks kept;
  ScanEventLog log(kept);
  // Enough for several blocks.
  for (int round = 0; round < 2000; ++round) {
    report_all(reported, round);
    report_all(log, round);
  }
  // Pages after the last event are kept too: they move the next document's numbering.
  reported.pages(5);
  log.pages(5);
  log.finish();
  ASSERT_GT(kept.blocks.size(), 2U);
  EventTrace replayed;
  kept.replay(replayed);
  EXPECT_EQ(replayed.text(), reported.text());
}

TEST(ScanEventLogTest, PagesAreKeptModuloTheirSixteenBitsAndAReferenceGetsNoSymbol) {
  KeptBlocks kept;
  ScanEventLog log(kept);
  log.pages(0x10000);  // a whole turn of the page number: nothing to record
  log.chapter();
  log.pages(0x10003);
  EXPECT_EQ(log.reference("X"), nullptr);
  log.pages(0xFFFF);
  log.pages(1);
  log.finish();
  EventTrace replayed;
  kept.replay(replayed);
  EXPECT_EQ(replayed.text(), "chapter|pages 3|ref X");
}

TEST(ScanEventLogTest, AnEventOfNoKnownKindIsAProgramError) {
  EventTrace replayed;
  const unsigned char events[] = {0x2A, 0, 0};
  try {
    replay_scan_events(events, replayed);
    ADD_FAILURE() << "no error";
  } catch (const FatalError& fatal) {
    EXPECT_STREQ(fatal.what(), "\nProgram error # 01, unable to continue\n");
  }
}

}  // namespace
}  // namespace kelvidor
