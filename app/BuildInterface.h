// Turning the interface description into the interface tree, the settings
// button and the main menu.
//
// Threads: the client's receive thread (after a login or reload) or the
// connect worker (demo); never under the window manager's lock. The settings
// button's callbacks run on the main thread during input dispatch.
#pragma once

#include "app/LoginAttempt.h"
#include "framework/gl/GLWindow.h"

namespace vaskel {
class vskZorClient;
}

// Builds the tree from a zero-terminated UTF-8 description that the attempt
// of the ticket took. A description that does not parse leads, through its
// box, to the login screen; one whose attempt has ended meanwhile, or that
// finds a tree standing, is freed and opens nothing.
void BuildInterface(const char* text, LoginAttempt::Ticket ticket);
// Item 1 is the description, taken only by the attempt that awaits it; any
// other item is reported as unknown.
void HandleInterfaceData(vaskel::vskZorClient* client, int id, const char* data, int length);
void OnSettingsButtonClick(GLWindow* window, int id, const GLPoint* point, void* user);
void OnSettingsButtonMouseClick(GLWindow* window, int button, const GLPoint* point, int keys,
                                void* user);
