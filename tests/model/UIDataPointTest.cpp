// Data points without a server: local changes, server values, callbacks,
// typed access and the registry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/UIDataPoint.h"
#include "tests/model/TreeHelpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A point without a value returns a null pointer, which becomes an empty vector here.
Bytes ValueOf(const UIDataPoint& point) {
  if (point.GetBytes() == nullptr) return {};
  return Bytes(point.GetBytes(), point.GetBytes() + point.GetLength());
}

// What the callbacks saw, in order.
struct CallLog {
  std::vector<std::string> calls;
};
// The recording functions get no pointer to the log, so they reach it through this global. It is
// set only while a DataPointTest runs.
CallLog* g_log = nullptr;

// The window is really a C string made by Named and is cast back, never used as a window. With
// "first", kind 5, id 5 and the bytes "on" the entry reads "update first 5/5 on". The length
// bounds the value, which need not end in a NUL.
void RecordUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window) {
  const char* name = reinterpret_cast<const char*>(window);
  g_log->calls.push_back(std::string("update ") + name + " " + std::to_string(kind) + "/" + std::to_string(sid) +
                         " " + std::string(reinterpret_cast<const char*>(value), length));
}

void RecordChange(const uint8_t* value, int length, int, int, void* user) {
  g_log->calls.push_back(std::string("change ") + static_cast<const char*>(user) + " " +
                         std::string(reinterpret_cast<const char*>(value), length));
}

// Another function of the same type: a pair matches only with its function.
void RecordChangeAsUpdate(const uint8_t*, int, int, int, GLWindow*) { g_log->calls.push_back("other"); }

// Disguises a label as a window pointer. Give it only to callbacks that cast it back or ignore it,
// and pass a string that outlives the point, such as a literal.
GLWindow* Named(const char* name) { return reinterpret_cast<GLWindow*>(const_cast<char*>(name)); }

class DataPointTest : public ::testing::Test {
protected:
  // The demo flag is global, so it is cleared both before and after each test; a test that sets it
  // can't affect the next one. The log needs no clearing, as each test gets a new fixture object.
  void SetUp() override {
    g_log = &m_log;
    g_demo_mode = 0;
  }
  void TearDown() override {
    g_log = nullptr;
    g_demo_mode = 0;
  }
  // Passes the id by address and the length explicitly, so the bytes may hold any value, including
  // NUL.
  void ServerSends(int sid, const std::string& bytes) {
    UIDataPoint::OnServerChange(nullptr, &sid, bytes.data(), static_cast<int>(bytes.size()));
  }

  CallLog m_log;
};

// Delivery goes by id alone: first and second differ in kind (5 and 6) but share id 5, so both are
// updated, while the point with id 6 stays empty. OnServerChange and OnServerValue must both
// behave this way.
TEST_F(DataPointTest, ServerValueReachesEveryPointOfItsIdInCreationOrder) {
  UIDataPoint first(KIND_SWITCH, 5);
  UIDataPoint other(KIND_SWITCH, 6);
  UIDataPoint second(KIND_POWER, 5);
  first.SetUpdateCallback(RecordUpdate, Named("first"));
  other.SetUpdateCallback(RecordUpdate, Named("other"));
  second.SetUpdateCallback(RecordUpdate, Named("second"));

  ServerSends(5, "on");
  int sid = 5;
  UIDataPoint::OnServerValue(nullptr, &sid, "ok", 2);
  EXPECT_EQ(m_log.calls, (std::vector<std::string>{"update first 5/5 on", "update second 6/5 on",
                                                   "update first 5/5 ok", "update second 6/5 ok"}));
  EXPECT_EQ(ValueOf(first), (Bytes{'o', 'k'}));
  EXPECT_EQ(ValueOf(second), (Bytes{'o', 'k'}));
  EXPECT_EQ(ValueOf(other), Bytes{});
}

TEST_F(DataPointTest, EmptyServerValueEmptiesWithoutCallbacksAndNegativeLengthIsIgnored) {
  UIDataPoint a(KIND_INFO, 7);
  UIDataPoint b(KIND_INFO, 7);
  ServerSends(7, "21.5");
  // Set after the first value has arrived, so the log would show only calls caused by the later
  // messages.
  a.SetUpdateCallback(RecordUpdate, Named("a"));
  b.SetUpdateCallback(RecordUpdate, Named("b"));

  int sid = 7;
  UIDataPoint::OnServerChange(nullptr, &sid, "xyz", -3);
  EXPECT_EQ(ValueOf(a), (Bytes{'2', '1', '.', '5'}));
  // A null id is ignored just like a negative length.
  UIDataPoint::OnServerChange(nullptr, nullptr, "xyz", 3);
  EXPECT_EQ(ValueOf(a), (Bytes{'2', '1', '.', '5'}));

  ServerSends(7, "");
  EXPECT_EQ(a.GetLength(), 0);
  EXPECT_EQ(a.GetBytes(), nullptr);
  EXPECT_EQ(b.GetLength(), 0);
  EXPECT_TRUE(m_log.calls.empty());
}

// The taken field says whether writing the second value over the first must change the point, mark
// it pending and call back once.
struct WriteCase {
  const char* name;
  Bytes stored;
  Bytes written;
  bool force;
  bool taken;
};

// Adds the parameter through WithParamInterface because DataPointTest already derives from Test;
// the log and the demo flag reset come with it.
class WriteTable : public DataPointTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteTable, TakesAValueUnlessItEqualsTheStoredOne) {
  const WriteCase& c = GetParam();
  UIDataPoint point(KIND_SLIDER, 3);
  point.SetChangeCallback(RecordChange, const_cast<char*>("p"));
  UIDataPoint::Lock();
  // StoreValue sets the starting bytes without making the point pending or calling back. SetValue
  // would do both and spoil the counts below.
  point.StoreValue(c.stored.data(), static_cast<int>(c.stored.size()));
  UIDataPoint::Unlock();
  ASSERT_FALSE(point.IsPending());

  point.SetValue(c.written.data(), static_cast<int>(c.written.size()), c.force);
  // In same_value_forced the bytes can't tell the outcomes apart, so the pending flag and the
  // single call show that the write was taken. An empty write is refused even when forced.
  EXPECT_EQ(ValueOf(point), c.taken ? c.written : c.stored);
  EXPECT_EQ(point.IsPending(), c.taken);
  EXPECT_EQ(m_log.calls.size(), c.taken ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    DataPoint, WriteTable,
    ::testing::Values(WriteCase{"first_value", {}, {1}, false, true},
                      WriteCase{"same_value", {1, 2}, {1, 2}, false, false},
                      WriteCase{"same_value_forced", {1, 2}, {1, 2}, true, true},
                      // A longer value that starts with the stored bytes is a change.
                      WriteCase{"longer_with_stored_prefix", {1, 2}, {1, 2, 3}, false, true},
                      WriteCase{"shorter_prefix", {1, 2}, {1}, false, true},
                      WriteCase{"different", {1, 2}, {1, 3}, false, true},
                      WriteCase{"empty_is_ignored", {1, 2}, {}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataPointTest, NegativeOrNullWritesAreIgnored) {
  UIDataPoint point(KIND_SLIDER, 3);
  const uint8_t byte = 1;
  point.SetValue(&byte, -1, true);
  point.SetValue(nullptr, 1, true);
  EXPECT_EQ(point.GetLength(), 0);
  EXPECT_FALSE(point.IsPending());
  UIDataPoint::Lock();
  point.StoreValue(&byte, 1);
  // A negative length must leave the stored byte as it was, not empty the point.
  point.StoreValue(&byte, -5);
  UIDataPoint::Unlock();
  EXPECT_EQ(ValueOf(point), Bytes{1});
}

TEST_F(DataPointTest, PendingFromALocalChangeUntilTheServersValue) {
  UIDataPoint point(KIND_SWITCH, 4);
  point.SetByte(1);
  EXPECT_TRUE(point.IsPending());
  // The server sends the same byte that was set locally. Pending must clear even though the value
  // doesn't change.
  ServerSends(4, std::string(1, '\1'));
  EXPECT_FALSE(point.IsPending());
}

TEST_F(DataPointTest, DemoModeStoresWithoutPending) {
  g_demo_mode = 1;
  UIDataPoint point(KIND_SWITCH, 4);
  point.SetChangeCallback(RecordChange, const_cast<char*>("demo"));
  // The change callback still runs in demo mode; only the wait for a server's answer is dropped.
  point.SetByte('1');
  EXPECT_EQ(ValueOf(point), Bytes{'1'});
  EXPECT_FALSE(point.IsPending());
  EXPECT_EQ(m_log.calls, (std::vector<std::string>{"change demo 1"}));
}

TEST_F(DataPointTest, TypedValuesAreLittleEndian) {
  UIDataPoint point(KIND_TUNER, 9);
  point.SetFloat(0.5f);
  // 0.5f is 0x3F000000, stored low byte first.
  EXPECT_EQ(ValueOf(point), (Bytes{0x00, 0x00, 0x00, 0x3F}));
  EXPECT_EQ(point.GetFloat(), 0.5f);
  point.SetInt(0x01020304);
  EXPECT_EQ(ValueOf(point), (Bytes{4, 3, 2, 1}));
  EXPECT_EQ(point.GetInt(), 0x01020304);
  point.SetShort(-2);
  // As 16 bits, -2 is 0xFFFE, so FE comes first. Only two bytes remain, and the four-byte getters
  // below must return 0 instead of reading past them.
  EXPECT_EQ(ValueOf(point), (Bytes{0xFE, 0xFF}));
  EXPECT_EQ(point.GetShort(), -2);
  EXPECT_EQ(point.GetFloat(), 0.0f);  // too short for a float
  EXPECT_EQ(point.GetInt(), 0);
  point.SetChar('c');
  EXPECT_EQ(point.GetChar(), 'c');
  point.SetByte(200);
  EXPECT_EQ(point.GetByte(), 200);

  // The Store calls are made with the lock held, unlike the Set calls above.
  UIDataPoint::Lock();
  point.StoreFloat(2.0f);
  EXPECT_EQ(ValueOf(point), (Bytes{0x00, 0x00, 0x00, 0x40}));
  point.StoreInt(7);
  EXPECT_EQ(point.GetInt(), 7);
  point.StoreShort(3);
  EXPECT_EQ(point.GetShort(), 3);
  point.StoreChar('z');
  EXPECT_EQ(point.GetChar(), 'z');
  point.StoreByte(9);
  EXPECT_EQ(point.GetByte(), 9);
  UIDataPoint::Unlock();

  // With no value at all the getters return 0, while kind and id are known from construction.
  UIDataPoint empty(KIND_TUNER, 10);
  EXPECT_EQ(empty.GetByte(), 0);
  EXPECT_EQ(empty.GetFloat(), 0.0f);
  EXPECT_EQ(empty.GetKind(), KIND_TUNER);
  EXPECT_EQ(empty.GetSid(), 10);
}

TEST_F(DataPointTest, DeletedPointsLeaveTheRegistryAndGetNoUpdates) {
  // Counts are checked as differences, since the registry is shared by the whole process.
  const size_t before = RegisteredPoints();
  // Created on the heap so that it can be deleted midway. It comes first among the points with id
  // 11, so removing it must keep the later one reachable.
  auto* gone = new UIDataPoint(KIND_SWITCH, 11);
  UIDataPoint kept(KIND_SWITCH, 11);
  gone->SetUpdateCallback(RecordUpdate, Named("gone"));
  kept.SetUpdateCallback(RecordUpdate, Named("kept"));
  EXPECT_EQ(RegisteredPoints(), before + 2);
  delete gone;
  EXPECT_EQ(RegisteredPoints(), before + 1);
  ServerSends(11, "x");
  EXPECT_EQ(m_log.calls, (std::vector<std::string>{"update kept 5/11 x"}));
}

// The registry tells a registered point by its chain links alone: a point
// unregistered early leaves once, and neither a second Unregister nor its
// delete touches the chain that its id's later points make.
TEST_F(DataPointTest, AnUnregisteredPointLeavesItsChainOnlyOnce) {
  const size_t before = RegisteredPoints();
  // Two positions are covered: head is the first of three points with id 12, and alone is the only
  // one with id 13.
  auto* head = new UIDataPoint(KIND_SWITCH, 12);
  auto* alone = new UIDataPoint(KIND_SWITCH, 13);
  UIDataPoint middle(KIND_SWITCH, 12);
  UIDataPoint tail(KIND_SWITCH, 12);
  middle.SetUpdateCallback(RecordUpdate, Named("middle"));
  tail.SetUpdateCallback(RecordUpdate, Named("tail"));
  head->Unregister();
  head->Unregister();
  alone->Unregister();
  // Four points were added and two have left; the repeated call on head must not count again.
  EXPECT_EQ(RegisteredPoints(), before + 2);
  // Takes over id 13 after alone has left. Deleting alone afterwards must not remove this point,
  // which is why the count below is before + 3: middle, tail and later.
  UIDataPoint later(KIND_SWITCH, 13);
  later.SetUpdateCallback(RecordUpdate, Named("later"));
  delete head;
  delete alone;
  EXPECT_EQ(RegisteredPoints(), before + 3);
  ServerSends(12, "y");
  ServerSends(13, "z");
  EXPECT_EQ(m_log.calls, (std::vector<std::string>{"update middle 5/12 y", "update tail 5/12 y", "update later 5/13 z"}));
}

TEST_F(DataPointTest, ClearingAnUpdateCallbackLeavesAnotherWindowsInPlace) {
  UIDataPoint point(KIND_SWITCH, 14);
  point.SetUpdateCallback(RecordUpdate, Named("old"));
  point.SetUpdateCallback(RecordUpdate, Named("new"));
  // The second callback has replaced the first, so this pair no longer matches and "a" still
  // reaches "new".
  point.ClearUpdateCallback(RecordUpdate, Named("old"));
  ServerSends(14, "a");
  // Right window but wrong function, so "b" is delivered too. Only the call with both parts
  // matching stops the updates, and "c" goes unrecorded.
  point.ClearUpdateCallback(RecordChangeAsUpdate, Named("new"));
  ServerSends(14, "b");
  point.ClearUpdateCallback(RecordUpdate, Named("new"));
  ServerSends(14, "c");
  EXPECT_EQ(m_log.calls, (std::vector<std::string>{"update new 5/14 a", "update new 5/14 b"}));
}

TEST_F(DataPointTest, UpdateCallbackMayUseOtherPointsUnderTheRecursiveLock) {
  // Static so that the lambda can reach the mirror without a capture.
  static UIDataPoint* s_mirror = nullptr;
  UIDataPoint source(KIND_SLIDER, 12);
  UIDataPoint mirror(KIND_SLIDER, 13);
  s_mirror = &mirror;
  source.SetUpdateCallback(
      [](const uint8_t* value, int length, int, int, GLWindow*) {
        // If the delivery already holds the lock, this thread takes it a second time here, which
        // would hang with a lock that isn't recursive.
        UIDataPoint::Lock();
        s_mirror->SetValue(value, length, false);
        UIDataPoint::Unlock();
      },
      nullptr);
  ServerSends(12, "42");
  EXPECT_EQ(ValueOf(mirror), (Bytes{'4', '2'}));
  // The pointer outlives this test but the mirror doesn't.
  s_mirror = nullptr;
}

}  // namespace
