/*
 * Shows a GTK message dialog and blocks in gtk_dialog_run's nested main loop, then destroys the
 * dialog, which gtk_dialog_run leaves to its caller.
 */
#include "configurator/MessageBox.h"

void ShowMessageBox(GtkWindow* parent, const std::string& caption, const std::string& text) {
    // The text goes through "%s", so a percent sign in it stays literal.
    GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                            GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
    gtk_window_set_position(GTK_WINDOW(box),
                            parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}
