// A form field that counts its assignments and may defer its value: the
// exchange relies on the count to skip panes that already show a value, and
// on a deferred value being read at most once, and only when asked for.
#include "ui/tracked_text.h"

#include <gtest/gtest.h>

#include <string>

namespace plenwick::ui {
namespace {

TEST(TrackedTextTest, EveryAssignmentCounts) {
  TrackedText text;
  const uint64_t start = text.Revision();
  text.Set(u"a");
  EXPECT_EQ(text.Revision(), start + 1);
  text.Set(u"a");  // the same value again is still an assignment
  EXPECT_EQ(text.Revision(), start + 2);
  text.SetDeferred([] { return std::u16string(u"b"); });
  EXPECT_EQ(text.Revision(), start + 3);
  EXPECT_EQ(text.Value(), u"b");
  EXPECT_EQ(text.Revision(), start + 3);  // reading is no assignment
}

TEST(TrackedTextTest, DeferredValueIsReadOnceAndOnlyWhenAsked) {
  TrackedText text;
  int reads = 0;
  text.SetDeferred([&] {
    ++reads;
    return std::u16string(u"pane text");
  });
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(text.Value(), u"pane text");
  EXPECT_EQ(text.Value(), u"pane text");
  EXPECT_EQ(reads, 1);
}

TEST(TrackedTextTest, ASetDropsAPendingDeferredValue) {
  TrackedText text;
  int reads = 0;
  text.SetDeferred([&] {
    ++reads;
    return std::u16string(u"stale");
  });
  text.Set(u"fresh");
  EXPECT_EQ(text.Value(), u"fresh");
  EXPECT_EQ(reads, 0);
  text.SetDeferred([] { return std::u16string(u"later"); });
  EXPECT_EQ(text.Value(), u"later");
}

}  // namespace
}  // namespace plenwick::ui
