/*
 * Keeps one host and port and at most one TCP connection to it. ConnectMatchmaker copies the
 * address under the mutex, resolves and connects with the lock released, then takes the lock again
 * to store the socket, or to close it when another attempt won or a shutdown came meanwhile. The
 * lookup runs on a detached thread that shares a reference-counted record with the waiting caller,
 * so a slow resolver cannot stretch the timeout. After ShutdownMatchmaker no attempt succeeds
 * until ReconnectMatchmaker clears the flag.
 */
#include "multiplayer/matchmaker.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <system_error>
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
// -1 while no connection is held; otherwise an open descriptor owned here, closed by
// ShutdownMatchmaker.
int g_nMatchmakerSocket = -1;
std::atomic<bool> g_bMatchmakerShutDown{false};
std::atomic<bool> g_bVersionRefused{false};
// Atomic because LookUpHost reads it without holding the mutex.
std::atomic<tMatchmakerResolver> g_pfnResolver{getaddrinfo};

using tClock = std::chrono::steady_clock;

// One host-name lookup on a thread of its own. A resolver cannot be interrupted, so a lookup that
// outlives its caller's wait is abandoned: the thread frees the answer when it comes.
struct sLookup {
  std::mutex m_Mutex;
  std::condition_variable m_Done;
  bool m_bDone = false;
  // Set by the waiter under m_Mutex when it gives up; from then on the lookup thread owns the
  // answer and frees it.
  bool m_bAbandoned = false;
  addrinfo* m_pList = nullptr;
};

// The addresses of a host, looked up within the deadline; nullptr when the name is unknown or the
// resolver did not answer in time. A numeric address needs no resolver.
addrinfo* LookUpHost(const std::string& host, const char* portText, tClock::time_point deadline) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // With AI_NUMERICHOST a name fails at once instead of being queried, so this first call can run
  // on the caller's thread.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), portText, &hints, &list) == 0) return list;
  hints.ai_flags = AI_NUMERICSERV;
  auto lookup = std::make_shared<sLookup>();
  const tMatchmakerResolver resolver = g_pfnResolver.load();
  const std::string service(portText);
  try {
    // Everything is captured by value: after a timeout the caller's strings and hints are gone
    // while the thread still uses them.
    std::thread([lookup, resolver, host, service, hints] {
      addrinfo* found = nullptr;
      if (resolver(host.c_str(), service.c_str(), &hints, &found) != 0) found = nullptr;
      std::lock_guard<std::mutex> lock(lookup->m_Mutex);
      // Flag and answer are handled under one lock, so exactly one side ends up owning the list.
      if (lookup->m_bAbandoned) {
        if (found != nullptr) freeaddrinfo(found);
      } else {
        lookup->m_pList = found;
      }
      lookup->m_bDone = true;
      lookup->m_Done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return nullptr;  // no thread to look up with: not connected
  }
  std::unique_lock<std::mutex> lock(lookup->m_Mutex);
  // The predicate covers spurious wake-ups and a lookup that finished before the wait began.
  if (!lookup->m_Done.wait_until(lock, deadline, [&] { return lookup->m_bDone; })) {
    lookup->m_bAbandoned = true;
    return nullptr;
  }
  // The caller now owns the list and must free it; it is null when the resolver failed.
  return lookup->m_pList;
}

// Clamped at 0 because poll takes a negative timeout as "wait forever".
i32 MillisecondsLeft(tClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - tClock::now()).count();
  return left > 0 ? i32(left) : 0;
}

// Accepts decimal digits only, from 1 to 65535, and leaves *port untouched on failure. "65535"
// passes, "65536" and "0" do not.
bool ParsePort(const char* text, u16* port) {
  if (text == nullptr || *text == 0) return false;
  u32 value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + u32(*p - '0');
    // Checked at each digit, so value is at most 65535 before the next multiplication and cannot
    // overflow however long the text is.
    if (value > 65535) return false;
  }
  if (value == 0) return false;
  *port = u16(value);
  return true;
}

// Looks the host up and opens a TCP connection, both within the one timeout; -1 on failure.
int ConnectWithTimeout(const std::string& host, u16 port) {
  const tClock::time_point deadline = tClock::now() + std::chrono::milliseconds(MATCHMAKER_CONNECT_TIMEOUT_MS);
  char portText[8];
  std::snprintf(portText, sizeof(portText), "%u", unsigned(port));
  addrinfo* list = LookUpHost(host, portText, deadline);
  if (list == nullptr) return -1;
  int result = -1;
  // Addresses are tried in list order against the same deadline, so a slow first one leaves less
  // time for the rest.
  for (addrinfo* ai = list; ai != nullptr && result < 0; ai = ai->ai_next) {
    const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    // A blocking connect could outlast the deadline; non-blocking, it reports EINPROGRESS and poll
    // does the waiting. The returned socket stays non-blocking.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    int rc = connect(fd, ai->ai_addr, ai->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd pfd{fd, POLLOUT, 0};
      rc = -1;
      if (poll(&pfd, 1, MillisecondsLeft(deadline)) == 1) {
        int err = 0;
        socklen_t len = sizeof(err);
        // POLLOUT is also raised when a connect fails, so SO_ERROR decides whether it succeeded.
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
  // Cleared before parsing, so every early false return leaves the matchmaker off. A connection
  // already open is not touched.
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
    // Two colons without brackets are refused, since the port could not be told from the host.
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

void SetMatchmakerResolver(tMatchmakerResolver resolver) { g_pfnResolver.store(resolver ? resolver : getaddrinfo); }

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
    // Looked at only after a wake-up, so stopping this thread takes the flag and then a signal on
    // the event.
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
    // The lock covers only the copy; holding it through the connect would stall IsMatchmakerOn and
    // IsMatchmakerConnected for up to 1500 ms.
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
  // The state may have changed while unlocked; storing fd regardless would leak the other socket
  // or undo a shutdown.
  if (g_nMatchmakerSocket >= 0 || g_bMatchmakerShutDown.load(std::memory_order_acquire)) {
    close(fd);
    return;
  }
  g_nMatchmakerSocket = fd;
}

void ReconnectMatchmaker() {
  g_bVersionRefused.store(false, std::memory_order_release);
  // Must come before the connect, which returns at once while this flag is set.
  g_bMatchmakerShutDown.store(false, std::memory_order_release);
  ConnectMatchmaker();
}

void UpdateMatchmaker() {}
void SendStartGameMetrics(i32) {}
void WithdrawNetGameOnExit() {}

void ShutdownMatchmaker() {
  // Raised before locking: an attempt in flight either sees the flag at its second check, or has
  // already stored its socket, which is closed below.
  g_bMatchmakerShutDown.store(true, std::memory_order_release);
  std::lock_guard<std::mutex> lock(g_MatchmakerMutex);
  if (g_nMatchmakerSocket >= 0) close(g_nMatchmakerSocket);
  g_nMatchmakerSocket = -1;
}
