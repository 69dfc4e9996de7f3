#include "tests/app/AppHarness.h"

#include "app/LoginFlow.h"

// The login screen's keyboard and window are not part of these tests: the
// flows' arrival there is counted.
void ShowLoginScreen() { ++apptest::g_login_screens; }
