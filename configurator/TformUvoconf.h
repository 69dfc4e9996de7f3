#pragma once
// The configurator's one form: width and height entries, the screen-size and
// full-screen boxes, "save" and "cancel". It shows the window-size file's
// current choice and writes the new one on "save"; a failed save says so and
// keeps the form open. Closing the form in any way ends the GTK main loop.
//
// Main thread only (GTK). Every GTK callback catches what its handler throws
// and shows it in an error box, so no exception crosses GTK's C code.

#include <gtk/gtk.h>

#include <initializer_list>
#include <string>

class TformUvoconf {
public:
    // Builds the form (not shown yet) and loads the window-size file. When no
    // per-user folder can be found it shows the error box and the form is not
    // Ready(): nothing is read or written then.
    TformUvoconf();
    ~TformUvoconf();
    TformUvoconf(const TformUvoconf&) = delete;
    TformUvoconf& operator=(const TformUvoconf&) = delete;

    bool Ready() const { return m_ready; }
    // Centres the form on the screen and shows it.
    void Show();
    // The form's window; null once it has been closed.
    GtkWindow* Window() const { return m_window ? GTK_WINDOW(m_window) : nullptr; }
    // The error box, transient for the form while it exists.
    void ShowError(const std::string& text) noexcept;

    // Saves the choice and closes the form, or reports a failed save.
    void btOkClick(GtkButton* sender);
    // Closes the form without writing anything.
    void btCancelClick(GtkButton* sender);

    // The form's controls; null once the form has been closed.
    GtkLabel* Label1 = nullptr;
    GtkLabel* Label2 = nullptr;
    GtkEntry* edWidth = nullptr;
    GtkEntry* edHeight = nullptr;
    GtkButton* btOk = nullptr;
    GtkButton* btCancel = nullptr;
    GtkCheckButton* cbMaxed = nullptr;
    GtkCheckButton* cbFullScreen = nullptr;

private:
    void BuildForm();
    GtkWidget* Place(GtkWidget* control, int left, int top, int width, int height);
    void SetTabOrder(std::initializer_list<GtkWidget*> order);
    void LoadChoice();
    void Close();
    static void OnDestroy(GtkWidget* window, gpointer self);

    GtkWidget* m_window = nullptr;
    GtkWidget* m_fixed = nullptr;
    GtkCssProvider* m_css = nullptr;
    bool m_ready = false;
    std::string FStylePath;  // full path of the window-size file
};

// The program's one form, made by main.
extern TformUvoconf* formUvoconf;
