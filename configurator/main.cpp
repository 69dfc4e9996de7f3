// uvoconf: the dialog in which the user chooses the size of the client's
// window. Exit status 0 after a save, a cancel or a close; 1 when there is no
// display, no per-user folder, or an error escaped.

#include <gtk/gtk.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "configurator/MessageBox.h"
#include "configurator/TformUvoconf.h"

namespace {

void ShowEscaped(const char* text) noexcept {
    if (formUvoconf) {
        formUvoconf->ShowError(text);
        return;
    }
    try {
        ShowMessageBox(nullptr, "error", text);
    } catch (...) {
        std::fprintf(stderr, "uvoconf: %s\n", text);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("uvoconf: cannot open the display\n", stderr);
        return 1;
    }
    std::unique_ptr<TformUvoconf> form;
    try {
        form.reset(new TformUvoconf());
        formUvoconf = form.get();
        if (!form->Ready())
            return 1;
        form->Show();
        gtk_main();
        return 0;
    } catch (const std::exception& e) {
        ShowEscaped(e.what());
    } catch (...) {
        ShowEscaped("");
    }
    return 1;
}
