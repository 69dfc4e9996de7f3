#include "configurator/TformUvoconf.h"

#include <cerrno>
#include <exception>

#include "base/VSystem.h"
#include "base/WindowSizeFile.h"
#include "configurator/MessageBox.h"
#include "configurator/WindowSizeChoice.h"

TformUvoconf* formUvoconf = nullptr;

namespace {

constexpr int kClientWidth = 180;
constexpr int kClientHeight = 155;

// Silver form, black 8 pt text, and paddings small enough that each control
// fits the rectangle it is given. Scoped to the form's name, so message boxes
// keep the desktop's look.
constexpr const char* kFormCss = R"css(
#uvoconf, #uvoconf * {
  transition: none;
  color: #000000;
  font-family: "DejaVu Sans";
  font-size: 8pt;
}
#uvoconf, #uvoconf fixed, #uvoconf label, #uvoconf checkbutton {
  background-color: #C0C0C0;
  background-image: none;
}
#uvoconf entry {
  min-height: 0;
  min-width: 0;
  padding: 0 3px;
  background-color: #FFFFFF;
  border: 1px solid #808080;
  border-radius: 0;
}
#uvoconf entry selection {
  color: #FFFFFF;
  background-color: #000080;
}
#uvoconf button {
  min-height: 0;
  min-width: 0;
  padding: 0 4px;
  border-radius: 2px;
}
#uvoconf checkbutton {
  padding: 0;
}
#uvoconf check {
  min-width: 11px;
  min-height: 11px;
  margin: 0 4px 0 0;
  color: #000000;
  background-color: #FFFFFF;
  background-image: none;
  border: 1px solid #808080;
  border-radius: 0;
}
)css";

using Handler = void (TformUvoconf::*)(GtkButton*);

// No exception may cross GTK's C code: each one becomes the error box.
template <Handler handler>
void OnClicked(GtkButton* sender, gpointer self) {
    TformUvoconf* form = static_cast<TformUvoconf*>(self);
    try {
        (form->*handler)(sender);
    } catch (const std::exception& e) {
        form->ShowError(e.what());
    } catch (...) {
        form->ShowError("");
    }
}

}  // namespace

TformUvoconf::TformUvoconf() {
    BuildForm();
    std::string folder;
    if (!VSystem::PerUserFolder(&folder)) {
        ShowMessageBox(nullptr, "error", "Sorry unable to retrieve Applications data path");
        return;
    }
    FStylePath = folder + kWindowSizeFileName;
    LoadChoice();
    m_ready = true;
}

TformUvoconf::~TformUvoconf() {
    if (formUvoconf == this)
        formUvoconf = nullptr;
    // A close has destroyed the window already; otherwise it goes now, and
    // with it every control.
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        gtk_widget_destroy(m_window);
    }
    if (m_css)
        g_object_unref(m_css);
}

void TformUvoconf::BuildForm() {
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(m_window);
    gtk_widget_set_name(m_window, "uvoconf");
    gtk_window_set_title(window, "uvo remote launch configurator");
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_deletable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    g_signal_connect(m_window, "destroy", G_CALLBACK(OnDestroy), this);

    m_css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(m_css, kFormCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(m_window),
                                              GTK_STYLE_PROVIDER(m_css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    m_fixed = gtk_fixed_new();
    gtk_widget_set_size_request(m_fixed, kClientWidth, kClientHeight);
    gtk_container_add(GTK_CONTAINER(m_window), m_fixed);

    // In the table's order; SetTabOrder below makes Tab follow it.
    Label1 = GTK_LABEL(Place(gtk_label_new("width"), 48, 8, 30, 13));
    Label2 = GTK_LABEL(Place(gtk_label_new("height"), 96, 8, 35, 13));
    edWidth = GTK_ENTRY(Place(gtk_entry_new(), 48, 28, 36, 21));
    edHeight = GTK_ENTRY(Place(gtk_entry_new(), 96, 28, 36, 21));
    btOk = GTK_BUTTON(Place(gtk_button_new_with_label("save"), 97, 119, 75, 25));
    btCancel = GTK_BUTTON(Place(gtk_button_new_with_label("cancel"), 9, 119, 75, 25));
    cbMaxed = GTK_CHECK_BUTTON(Place(gtk_check_button_new_with_label("screen size"), 48, 64, 89, 17));
    cbFullScreen =
        GTK_CHECK_BUTTON(Place(gtk_check_button_new_with_label("full screen"), 48, 88, 89, 17));
    for (GtkLabel* label : {Label1, Label2})
        gtk_label_set_xalign(label, 0.0f);
    gtk_entry_set_text(edWidth, "320");
    gtk_entry_set_text(edHeight, "480");
    // The size request alone sets the width (GTK's own minimum is wider).
    for (GtkEntry* entry : {edWidth, edHeight})
        gtk_entry_set_width_chars(entry, 1);
    SetTabOrder({GTK_WIDGET(edWidth), GTK_WIDGET(edHeight), GTK_WIDGET(btOk),
                 GTK_WIDGET(btCancel), GTK_WIDGET(cbMaxed), GTK_WIDGET(cbFullScreen)});
    g_signal_connect(btOk, "clicked", G_CALLBACK(&OnClicked<&TformUvoconf::btOkClick>), this);
    g_signal_connect(btCancel, "clicked", G_CALLBACK(&OnClicked<&TformUvoconf::btCancelClick>),
                     this);
    gtk_widget_show_all(m_fixed);
}

// GTK's own Tab order follows the rows on screen; the form's goes through
// the entries, the buttons and then the boxes. GTK 3 has no other way to say
// so than the focus chain, which GTK 4 replaces.
void TformUvoconf::SetTabOrder(std::initializer_list<GtkWidget*> order) {
    GList* chain = nullptr;
    for (GtkWidget* control : order)
        chain = g_list_append(chain, control);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(m_fixed), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);
}

GtkWidget* TformUvoconf::Place(GtkWidget* control, int left, int top, int width, int height) {
    gtk_widget_set_size_request(control, width, height);
    gtk_fixed_put(GTK_FIXED(m_fixed), control, left, top);
    return control;
}

void TformUvoconf::LoadChoice() {
    const WindowSizeDialogValues values = DialogValuesFromFile(FStylePath);
    gtk_entry_set_text(edWidth, values.width.c_str());
    gtk_entry_set_text(edHeight, values.height.c_str());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(cbMaxed), values.maxed);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(cbFullScreen), values.full_screen);
}

void TformUvoconf::Show() {
    gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);
    gtk_window_present(GTK_WINDOW(m_window));
}

void TformUvoconf::ShowError(const std::string& text) noexcept {
    try {
        ShowMessageBox(Window(), "error", text);
    } catch (...) {
        // Nothing is left to tell the user with; the form stays as it was.
    }
}

void TformUvoconf::btOkClick(GtkButton* /*sender*/) {
    WindowSizeDialogValues dialog;
    dialog.width = gtk_entry_get_text(edWidth);
    dialog.height = gtk_entry_get_text(edHeight);
    dialog.maxed = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(cbMaxed));
    dialog.full_screen = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(cbFullScreen));
    const WindowSizeTexts texts = ChooseWindowSizeTexts(dialog);
    errno = 0;
    if (!WriteWindowSizeFile(FStylePath, texts.width, texts.height)) {
        // The save went through a temporary file: the old one is intact, and
        // the user may try again or cancel.
        ShowError(SaveFailureText(FStylePath, errno));
        return;
    }
    Close();
}

void TformUvoconf::btCancelClick(GtkButton* /*sender*/) { Close(); }

void TformUvoconf::Close() {
    if (m_window)
        gtk_widget_destroy(m_window);
}

// Every way the window goes (save, cancel, a window manager's close) ends here.
void TformUvoconf::OnDestroy(GtkWidget* /*window*/, gpointer self) {
    TformUvoconf* form = static_cast<TformUvoconf*>(self);
    form->m_window = nullptr;
    form->m_fixed = nullptr;
    form->Label1 = form->Label2 = nullptr;
    form->edWidth = form->edHeight = nullptr;
    form->btOk = form->btCancel = nullptr;
    form->cbMaxed = form->cbFullScreen = nullptr;
    if (gtk_main_level() > 0)
        gtk_main_quit();
}
