// zvweb: the client's web page helper. Shows one WebKitGTK view inside an X
// window of the client and talks to the client's web host over fd 3 (a
// stream socket): commands "load URL", "size W H", "redraw", "quit" come in, results
// "loaded STATUS" and "failed [REASON]" go out, one per load (the first
// outcome). It ends when the socket ends, on "quit", on SIGTERM and when its
// window goes away with the client's.
//
//   zvweb WINDOW_ID WIDTH HEIGHT DATA_FOLDER
//
// Pages are untrusted: website data is ephemeral, the web process runs in
// WebKit's sandbox, and every main-frame navigation must pass
// WebAddressAllowed. Pop-ups, downloads, file choosers, permission requests,
// full screen, printing and script dialogs are refused without a word.
//
// One thread (GTK's main loop); every callback below runs on it.

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/web/WebAddressAllowed.h"

namespace {

constexpr int kPipe = 3;
constexpr size_t kMaxCommand = 4096;
constexpr long kMaxSide = 32767;

struct Helper {
    GtkWidget* window = nullptr;
    bool window_gone = false;  // destroyed with the client's window
    WebKitWebView* view = nullptr;
    std::string data_folder;
    std::string input;
    bool skipping = false;  // inside an over-long command
    bool reported = true;   // the current load's outcome went out
    bool refused = false;   // the current load met a refused address
};

void Send(const std::string& line)
{
    const std::string text = line + "\n";
    if (send(kPipe, text.data(), text.size(), MSG_NOSIGNAL) < 0)
        gtk_main_quit();
}

void Report(Helper* helper, const std::string& line)
{
    if (helper->reported)
        return;
    helper->reported = true;
    Send(line);
}

long ParseSide(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return (end && *end == '\0' && value >= 1 && value <= kMaxSide) ? value : 0;
}

const char* Reason(Helper* helper, const GError* error)
{
    if (helper->refused)
        return "address refused";
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CONNECTION_REFUSED)
        return "connection refused";
    if (error->domain == G_RESOLVER_ERROR ||
        (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_HOST_NOT_FOUND))
        return "host not found";
    if (error->domain == G_TLS_ERROR)
        return "certificate refused";
    return nullptr;
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    Helper* helper = static_cast<Helper*>(data);
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
    const unsigned status = response ? webkit_uri_response_get_status_code(response) : 0;
    Report(helper, "loaded " + std::to_string(status));
}

// TRUE: WebKit's own error page would be another, later outcome.
gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data)
{
    Helper* helper = static_cast<Helper*>(data);
    const char* reason = Reason(helper, error);
    Report(helper, reason ? std::string("failed ") + reason : "failed");
    return TRUE;
}

gboolean OnTlsFailed(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags, gpointer data)
{
    Report(static_cast<Helper*>(data), "failed certificate refused");
    return TRUE;
}

void OnCrashed(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
{
    Report(static_cast<Helper*>(data), "failed page crashed");
}

bool IsAttachment(WebKitURIResponse* response)
{
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    if (!disposition)
        return false;
    while (*disposition == ' ' || *disposition == '\t')
        ++disposition;
    return g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data)
{
    Helper* helper = static_cast<Helper*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
        if (!webkit_response_policy_decision_is_mime_type_supported(response_decision) ||
            IsAttachment(response)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }
    auto* navigation_decision = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation_decision);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (!WebAddressAllowed(webkit_uri_request_get_uri(request), helper->data_folder)) {
        helper->refused = true;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean OnPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer)
{
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean OnFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer)
{
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

gboolean Refuse() { return TRUE; }

GtkWidget* NoPopUp() { return nullptr; }

void OnDownload(WebKitWebContext*, WebKitDownload* download, gpointer)
{
    webkit_download_cancel(download);
}

// A click in the page gives it the keyboard; the client takes it back on a
// press in its own area.
gboolean OnButtonPress(GtkWidget* widget, GdkEvent* event, gpointer)
{
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    if (window)
        XSetInputFocus(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), RevertToParent,
                       gdk_event_get_time(event));
    return FALSE;
}

// The client's window was destroyed by another X client and took this
// program's windows with it. GDK would warn about each, and GTK would then
// destroy its widgets over windows that no longer exist, with a critical
// for each: the loop ends, and the widgets are left as they are.
GdkFilterReturn OnXEvent(GdkXEvent* xevent, GdkEvent*, gpointer data)
{
    const XEvent* event = static_cast<XEvent*>(xevent);
    Helper* helper = static_cast<Helper*>(data);
    if (event->type != DestroyNotify ||
        event->xdestroywindow.window != GDK_WINDOW_XID(gtk_widget_get_window(helper->window)))
        return GDK_FILTER_CONTINUE;
    if (!helper->window_gone)
        gtk_main_quit();
    helper->window_gone = true;
    return GDK_FILTER_REMOVE;
}

// Whether the window still exists; asked without an error reaching GDK's
// handler, which would end the program.
bool WindowExists(GdkWindow* window)
{
    GdkDisplay* display = gdk_window_get_display(window);
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes attributes;
    const Status got = XGetWindowAttributes(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &attributes);
    return gdk_x11_display_error_trap_pop(display) == 0 && got != 0;
}

gboolean OnTerm(gpointer)
{
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

void Command(Helper* helper, const std::string& line)
{
    if (line.compare(0, 5, "load ") == 0) {
        const std::string address = line.substr(5);
        helper->reported = false;
        helper->refused = false;
        if (!WebAddressAllowed(address.c_str(), helper->data_folder)) {
            Report(helper, "failed address refused");
            return;
        }
        webkit_web_view_load_uri(helper->view, address.c_str());
        return;
    }
    if (line.compare(0, 5, "size ") == 0) {
        char width[16] = {}, height[16] = {};
        if (std::sscanf(line.c_str() + 5, "%15s %15s", width, height) != 2)
            return;
        const long w = ParseSide(width), h = ParseSide(height);
        if (w && h)
            gtk_window_resize(GTK_WINDOW(helper->window), static_cast<int>(w), static_cast<int>(h));
        return;
    }
    if (line == "redraw") {
        gtk_widget_queue_draw(helper->window);
        return;
    }
    if (line == "quit")
        gtk_main_quit();
}

gboolean OnPipe(gint fd, GIOCondition, gpointer data)
{
    Helper* helper = static_cast<Helper*>(data);
    char buffer[kMaxCommand];
    const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    if (got < 0)
        return G_SOURCE_CONTINUE;
    helper->input.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = helper->input.find('\n')) != std::string::npos;) {
        const std::string line = helper->input.substr(0, end);
        helper->input.erase(0, end + 1);
        if (!helper->skipping)
            Command(helper, line);
        helper->skipping = false;
    }
    if (helper->input.size() > kMaxCommand) {
        helper->input.clear();
        helper->skipping = true;
    }
    return G_SOURCE_CONTINUE;
}

WebKitWebView* MakeView(Helper* helper)
{
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_signal_connect(context, "download-started", G_CALLBACK(OnDownload), helper);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    g_object_unref(context);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_fullscreen(settings, FALSE);
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), helper);
    g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), helper);
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(OnTlsFailed), helper);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnCrashed), helper);
    g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), helper);
    g_signal_connect(view, "permission-request", G_CALLBACK(OnPermission), helper);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(OnFileChooser), helper);
    g_signal_connect(view, "create", G_CALLBACK(NoPopUp), helper);
    g_signal_connect(view, "context-menu", G_CALLBACK(Refuse), helper);
    g_signal_connect(view, "script-dialog", G_CALLBACK(Refuse), helper);
    g_signal_connect(view, "enter-fullscreen", G_CALLBACK(Refuse), helper);
    g_signal_connect(view, "print", G_CALLBACK(Refuse), helper);
    g_signal_connect(view, "button-press-event", G_CALLBACK(OnButtonPress), helper);
    return view;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    // WebKit's own processes must not hold the pipe open after we end.
    if (fcntl(kPipe, F_SETFD, FD_CLOEXEC) != 0)
        return 2;
    char* end = nullptr;
    const unsigned long parent = std::strtoul(argv[1], &end, 10);
    const long width = ParseSide(argv[2]), height = ParseSide(argv[3]);
    if (!end || *end != '\0' || parent == 0 || !width || !height)
        return 2;
    // X11 only: the window is reparented into the client's X window. No
    // settings of the user's desktop are written.
    gdk_set_allowed_backends("x11");
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    if (!gtk_init_check(&argc, &argv))
        return 1;

    Helper helper;
    helper.data_folder = argv[4];
    helper.view = MakeView(&helper);
    helper.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(helper.window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(helper.window), static_cast<int>(width), static_cast<int>(height));
    gtk_container_add(GTK_CONTAINER(helper.window), GTK_WIDGET(helper.view));
    g_signal_connect(helper.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // Realized but unmapped, so no window manager ever sees a top-level
    // window; then moved into the client's window and shown there.
    gtk_widget_realize(helper.window);
    GdkWindow* window = gtk_widget_get_window(helper.window);
    Display* display = GDK_WINDOW_XDISPLAY(window);
    gdk_x11_display_error_trap_push(gdk_window_get_display(window));
    XReparentWindow(display, GDK_WINDOW_XID(window), parent, 0, 0);
    XSync(display, False);
    if (gdk_x11_display_error_trap_pop(gdk_window_get_display(window)) != 0)
        return 1;
    gtk_widget_show_all(helper.window);
    gdk_window_add_filter(nullptr, OnXEvent, &helper);

    g_unix_fd_add(kPipe, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnPipe, &helper);
    // SIGTERM ends the loop, so that WebKit takes its processes and sandbox
    // files down with the view.
    g_unix_signal_add(SIGTERM, OnTerm, nullptr);
    // A paint on its way when the client's window went fails with an X error
    // about this program's window, and GDK would report it and end the
    // program: the loop's errors are held and reported after it, unless the
    // window went.
    GdkDisplay* gdk_display = gdk_window_get_display(window);
    gdk_x11_display_error_trap_push(gdk_display);
    gtk_main();
    const int error = gdk_x11_display_error_trap_pop(gdk_display);
    // A quit may come before GDK read that the window went.
    if (helper.window_gone || !WindowExists(window))
        return 0;
    if (error != 0)
        std::fprintf(stderr, "zvweb: X error %d\n", error);
    g_signal_handlers_disconnect_by_data(helper.view, &helper);
    g_signal_handlers_disconnect_by_func(helper.window, reinterpret_cast<gpointer>(gtk_main_quit), nullptr);
    gtk_widget_destroy(helper.window);
    return error != 0 ? 1 : 0;
}
