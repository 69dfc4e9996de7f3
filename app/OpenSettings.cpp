// Alone in its file so that the settings window can be put in here without
// touching the button that opens it; its logout is LogoutToLogin.
#include "app/OpenSettings.h"

void OpenSettings() {}
