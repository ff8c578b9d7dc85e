#include "multiplayer/matchmaker.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/debug.h"
#include "core/worker_threads.h"

namespace {

std::mutex g_MatchmakerMutex;  // guards the address and the socket
std::string g_sMatchmakerHost;
u16 g_nMatchmakerPort = MATCHMAKER_DEFAULT_PORT;
int g_nMatchmakerSocket = -1;
std::atomic<bool> g_bMatchmakerShutDown{false};
std::atomic<bool> g_bVersionRefused{false};

bool ParsePort(const char* text, u16* port) {
  if (text == nullptr || *text == 0) return false;
  u32 value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + u32(*p - '0');
    if (value > 65535) return false;
  }
  if (value == 0) return false;
  *port = u16(value);
  return true;
}

// Opens a TCP connection within the timeout; -1 on failure.
int ConnectWithTimeout(const std::string& host, u16 port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  char portText[8];
  std::snprintf(portText, sizeof(portText), "%u", unsigned(port));
  addrinfo* list = nullptr;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  if (getaddrinfo(host.c_str(), portText, &hints, &list) != 0) {
    hints.ai_flags = AI_NUMERICSERV;
    if (getaddrinfo(host.c_str(), portText, &hints, &list) != 0) return -1;
  }
  int result = -1;
  for (addrinfo* ai = list; ai != nullptr && result < 0; ai = ai->ai_next) {
    const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    int rc = connect(fd, ai->ai_addr, ai->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd pfd{fd, POLLOUT, 0};
      rc = -1;
      if (poll(&pfd, 1, int(MATCHMAKER_CONNECT_TIMEOUT_MS)) == 1) {
        int err = 0;
        socklen_t len = sizeof(err);
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) rc = 0;
      }
    }
    if (rc == 0) {
      result = fd;
    } else {
      close(fd);
    }
  }
  freeaddrinfo(list);
  return result;
}

}  // namespace

bool SetMatchmakerAddress(const char* hostPort) {
  std::lock_guard<std::mutex> lock(g_MatchmakerMutex);
  g_sMatchmakerHost.clear();
  g_nMatchmakerPort = MATCHMAKER_DEFAULT_PORT;
  if (hostPort == nullptr || *hostPort == 0) return true;
  std::string text(hostPort);
  std::string host;
  u16 port = MATCHMAKER_DEFAULT_PORT;
  if (text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close == 1) return false;
    host = text.substr(1, close - 1);
    const std::string rest = text.substr(close + 1);
    if (!rest.empty() && (rest[0] != ':' || !ParsePort(rest.c_str() + 1, &port))) return false;
  } else {
    const size_t colon = text.find(':');
    if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) return false;
    host = text.substr(0, colon);
    if (colon != std::string::npos && !ParsePort(text.c_str() + colon + 1, &port)) return false;
  }
  if (host.empty()) return false;
  // Only host-name characters: the host reaches the resolver and the request lines.
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == ':' || c == '_';
    if (!ok) return false;
  }
  g_sMatchmakerHost = host;
  g_nMatchmakerPort = port;
  return true;
}

bool IsMatchmakerOn() {
  std::lock_guard<std::mutex> lock(g_MatchmakerMutex);
  return !g_sMatchmakerHost.empty();
}

const std::string& GetMatchmakerHost() { return g_sMatchmakerHost; }
u16 GetMatchmakerPort() { return g_nMatchmakerPort; }

bool IsMatchmakerConnected() {
  std::lock_guard<std::mutex> lock(g_MatchmakerMutex);
  return g_nMatchmakerSocket >= 0;
}

void MatchmakerConnectThread() {
  for (;;) {
    g_hMatchmakerEvent.Wait();
    if (g_bWorkerThreadsStopping.load(std::memory_order_acquire)) return;
    CreateUdpSocket();
    ConnectMatchmaker();
  }
}

// The game socket has no user until network games are built.
void CreateUdpSocket() {}

void ConnectMatchmaker() {
  std::string host;
  u16 port;
  {
    std::lock_guard<std::mutex> lock(g_MatchmakerMutex);
    if (g_sMatchmakerHost.empty() || g_nMatchmakerSocket >= 0) return;
    if (g_bMatchmakerShutDown.load(std::memory_order_acquire)) return;
    host = g_sMatchmakerHost;
    port = g_nMatchmakerPort;
  }
  const int fd = ConnectWithTimeout(host, port);
  if (fd < 0) {
    DebugPrint("Could not connect to the matchmaker at %s:%u\n", host.c_str(), unsigned(port));
    return;
  }
  std::lock_guard<std::mutex> lock(g_MatchmakerMutex);
  if (g_nMatchmakerSocket >= 0 || g_bMatchmakerShutDown.load(std::memory_order_acquire)) {
    close(fd);
    return;
  }
  g_nMatchmakerSocket = fd;
}

void ReconnectMatchmaker() {
  g_bVersionRefused.store(false, std::memory_order_release);
  g_bMatchmakerShutDown.store(false, std::memory_order_release);
  ConnectMatchmaker();
}

void UpdateMatchmaker() {}
void SendStartGameMetrics(i32) {}
void WithdrawNetGameOnExit() {}

void ShutdownMatchmaker() {
  g_bMatchmakerShutDown.store(true, std::memory_order_release);
  std::lock_guard<std::mutex> lock(g_MatchmakerMutex);
  if (g_nMatchmakerSocket >= 0) close(g_nMatchmakerSocket);
  g_nMatchmakerSocket = -1;
}
