/*
 * Decides, before the toolkit starts, whether a display can be reached: platforms that need no
 * server pass, Wayland is judged by WAYLAND_DISPLAY alone, and X is judged by really connecting to
 * the socket or TCP port that DISPLAY names. Each probe closes its socket at once and sends
 * nothing.
 */
#include "app/display_check.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace tessivar::app {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool ConnectUnix(const std::string& path, bool abstractName) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // An abstract name starts with a NUL byte, left there by the zeroed addr, and its length counts
  // no terminator; a filesystem path's length counts its NUL.
  size_t offset = abstractName ? 1 : 0;
  if (path.size() + offset >= sizeof addr.sun_path) {
    ::close(fd);
    return false;
  }
  std::memcpy(addr.sun_path + offset, path.data(), path.size());
  socklen_t len =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstractName ? 0 : 1));
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
  ::close(fd);
  return ok;
}

bool ConnectTcp(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return false;
  bool ok = false;
  // Each resolved address is tried in turn until one connects.
  for (addrinfo* a = list; a && !ok; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    ::close(fd);
  }
  ::freeaddrinfo(list);
  return ok;
}

// ":0", ":0.0", "unix:0", "host:0", "/path/to/socket:0" (as some systems set it).
bool XDisplayAnswers(const std::string& display) {
  // "host:0.0" gives host "host" and number 0 through atoi, so port 6000; ":1" gives
  // /tmp/.X11-unix/X1.
  size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = display.substr(0, colon);
  std::string rest = display.substr(colon + 1);
  int number = std::atoi(rest.c_str());
  if (!host.empty() && host[0] == '/') return ConnectUnix(host, false);
  if (host.empty() || host == "unix") {
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    // The socket file first, then the abstract name of the same path.
    return ConnectUnix(socket, false) || ConnectUnix(socket, true);
  }
  return ConnectTcp(host, 6000 + number);
}

}  // namespace

bool DisplayReachable(std::string& reason) {
  const std::string platform = Env("QT_QPA_PLATFORM");
  // Platforms that draw without a display server.
  if (platform == "offscreen" || platform == "minimal" || platform == "vnc" || platform == "eglfs" ||
      platform == "linuxfb")
    return true;
  const bool wayland = !Env("WAYLAND_DISPLAY").empty();
  if (platform.rfind("wayland", 0) == 0) {
    if (wayland) return true;
    reason = "no display: WAYLAND_DISPLAY is not set; start Tessivar from a desktop session.";
    return false;
  }
  const std::string display = Env("DISPLAY");
  if (!display.empty() && XDisplayAnswers(display)) return true;
  // Left to choose, Qt falls back to Wayland.
  if (platform.empty() && wayland) return true;
  reason = display.empty() ? "no display: DISPLAY is not set; start Tessivar from a desktop session."
                           : "cannot open the display \"" + display + "\": no X server answers there.";
  return false;
}

}  // namespace tessivar::app
