#pragma once
// A private Xvfb for the benchmarks that measure a real window: programs
// started on it, the map, first paint and unmap of their top-level windows
// watched by name, and keys pressed through the XTEST extension as a
// keyboard would.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tessivar::bench {

// Starts a program in `cwd` with its output on /dev/null (or stdout on
// `stdoutFd`), on the display named by DISPLAY, never offscreen.
inline pid_t SpawnOnDisplay(const std::vector<std::string>& argv, const std::string& cwd, int stdoutFd = -1) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    unsetenv("QT_QPA_PLATFORM");
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

inline void KillAndReap(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
}

class XDisplay {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts Xvfb on a free display and connects to it; Ok() tells whether
  // both worked. DISPLAY names it for the programs started afterwards.
  XDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    xvfb_ = SpawnOnDisplay(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, "");
    close(fds[1]);
    char buf[16] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n <= 0) return;
    display_ = ":" + std::string(buf, strcspn(buf, "\n"));
    setenv("DISPLAY", display_.c_str(), 1);
    c_ = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(c_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    // A client's drawing into a window reaches the server as damage to it:
    // the first one after the map is the window's first paint.
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
    if (damage && damage->present) {
      damageNotify_ = static_cast<uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY);
      free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
    }
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
    ok_ = true;
  }
  ~XDisplay() {
    if (c_) xcb_disconnect(c_);
    KillAndReap(xvfb_);
  }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool Ok() const { return ok_; }

  // Forgets the events that earlier rounds left.
  void Drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) free(e);
  }

  // The next top-level window named `name` to be mapped, and when; nothing
  // when none is mapped within `timeoutMs`.
  std::optional<std::pair<xcb_window_t, Clock::time_point>> WaitMapped(const std::string& name, int timeoutMs) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (xcb_generic_event_t* e = NextEvent(end)) {
      const Clock::time_point at = Clock::now();
      const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
      const xcb_window_t w = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(e)->window : 0;
      free(e);
      if (mapped && NameOf(w) == name) return std::make_pair(w, at);
    }
    return std::nullopt;
  }

  // The next top-level window named `name` to be mapped, when it was mapped
  // and when its first paint reached the server; nothing when it was not
  // both mapped and painted within `timeoutMs`. Every top-level window is
  // watched from its creation on, before it can draw: the client draws only
  // after the server has mapped the window and told it to draw.
  struct Shown {
    xcb_window_t window;
    Clock::time_point mapped;
    Clock::time_point painted;
  };
  std::optional<Shown> WaitPainted(const std::string& name, int timeoutMs) {
    if (damageNotify_ == 0) return std::nullopt;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::optional<Shown> shown;
    while (xcb_generic_event_t* e = NextEvent(end)) {
      const Clock::time_point at = Clock::now();
      const uint8_t type = e->response_type & 0x7f;
      if (type == XCB_CREATE_NOTIFY) {
        const auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
        if (c->parent == root_)
          xcb_damage_create(c_, xcb_generate_id(c_), c->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(c_);
      } else if (type == XCB_MAP_NOTIFY && !shown) {
        const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
        if (NameOf(w) == name) shown = Shown{w, at, at};
      } else if (type == damageNotify_ && shown &&
                 reinterpret_cast<xcb_damage_notify_event_t*>(e)->drawable == shown->window) {
        shown->painted = at;
        free(e);
        return shown;
      }
      free(e);
    }
    return std::nullopt;
  }

  // When `window` is unmapped; nothing when it is not within `timeoutMs`.
  std::optional<Clock::time_point> WaitUnmapped(xcb_window_t window, int timeoutMs) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (xcb_generic_event_t* e = NextEvent(end)) {
      const bool unmapped = (e->response_type & 0x7f) == XCB_UNMAP_NOTIFY &&
                            reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window == window;
      free(e);
      if (unmapped) return Clock::now();
    }
    return std::nullopt;
  }

  // Gives `window` the keyboard focus, as a window manager would.
  void Focus(xcb_window_t window) {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    Sync();
  }

  // Presses and releases the key that types `keysym`, through XTEST;
  // false when the keyboard has no such key.
  bool Key(uint32_t keysym) {
    const xcb_keycode_t code = KeycodeOf(keysym);
    if (code == 0) return false;
    xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c_);
    return true;
  }

  // Waits until the server has handled every request sent so far.
  void Sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

 private:
  xcb_generic_event_t* NextEvent(Clock::time_point end) {
    for (;;) {
      if (xcb_generic_event_t* e = xcb_poll_for_event(c_)) return e;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return nullptr;
      pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) < 0) return nullptr;
    }
  }

  std::string NameOf(xcb_window_t w) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string name;
    if (r) {
      name.assign(static_cast<const char*>(xcb_get_property_value(r)),
                  static_cast<size_t>(xcb_get_property_value_length(r)));
      free(r);
    }
    return name;
  }

  xcb_keycode_t KeycodeOf(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    if (!r) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
    xcb_keycode_t code = 0;
    // Only the unshifted column: no modifier is pressed with the key.
    for (int k = 0; k < count && code == 0; ++k)
      if (syms[k * r->keysyms_per_keycode] == keysym) code = static_cast<xcb_keycode_t>(setup->min_keycode + k);
    free(r);
    return code;
  }

  pid_t xvfb_ = -1;
  std::string display_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  uint8_t damageNotify_ = 0;
  bool ok_ = false;
};

}  // namespace tessivar::bench
