#include "tests/app/AppHarness.h"

#include "app/LoginFlow.h"

namespace apptest {
std::atomic<int> g_login_screens{0};
}  // namespace apptest

