// The dialogue's table of layouts against the readers' table: the same
// layouts, by the same numbers, in the same order, so that every menu answer
// has both its questions and its reader.
#include "dialogue/layout_dialogue.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "input/layouts.hpp"

namespace varnelo {
namespace {

TEST(LayoutDialogue, SameNumbersInTheSameOrderAsTheReaders) {
  const auto dialogues = layout_dialogues();
  const auto readers = layouts();
  ASSERT_EQ(dialogues.size(), readers.size());
  for (std::size_t i = 0; i < dialogues.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dialogues[i].number, static_cast<std::int32_t>(i + 1));  // menu answers 1..7 in menu order
    EXPECT_EQ(dialogues[i].number, readers[i].number);
    EXPECT_NE(dialogues[i].showHelp, nullptr);
    EXPECT_NE(dialogues[i].ask, nullptr);
    EXPECT_NE(readers[i].read, nullptr);
  }
}

TEST(LayoutDialogue, EveryAnswerFindsItsEntryInBothTablesOrInNeither) {
  for (std::int32_t answer = -1; answer <= 9; ++answer) {
    SCOPED_TRACE(answer);
    const LayoutDialogue* dialogue = find_layout_dialogue(answer);
    const Layout* reader = find_layout(answer);
    const bool named = answer >= 1 && answer <= 7;
    ASSERT_EQ(dialogue != nullptr, named);
    ASSERT_EQ(reader != nullptr, named);
    if (named) {
      EXPECT_EQ(dialogue->number, answer);
      EXPECT_EQ(reader->number, answer);
    }
  }
}

// Only the ring-width layout warns of an empty reading itself, and only the
// chronology layout counts the series it read.
TEST(LayoutDialogue, AfterReadingFlags) {
  for (const LayoutDialogue& entry : layout_dialogues()) {
    SCOPED_TRACE(entry.number);
    EXPECT_EQ(entry.ownNoSeriesWarning, entry.number == 1);
    EXPECT_EQ(entry.reportsSeriesCount, entry.number == 2);
  }
}

}  // namespace
}  // namespace varnelo
