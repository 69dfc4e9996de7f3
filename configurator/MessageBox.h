#pragma once
// The configurator's message box: modal, one OK button, the caption as its
// title; returns when the user has closed it. Main thread only (GTK).

#include <gtk/gtk.h>

#include <string>

// parent may be null (no form yet); the box is then centred on the screen.
void ShowMessageBox(GtkWindow* parent, const std::string& caption, const std::string& text);
