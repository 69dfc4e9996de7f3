// The login screen: the one place every flow that ends a login reaches. It is
// alone in its file so that the screen's keyboard and window can be put in
// here without touching the flows.
#include "app/LoginFlow.h"

void ShowLoginScreen() {}
