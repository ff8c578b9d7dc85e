#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "multiplayer/matchmaker.h"

namespace {

TEST(MatchmakerAddress, Table) {
  struct { const char* text; bool ok; const char* host; u16 port; } cases[] = {
      {"", true, "", 80},
      {"localhost", true, "localhost", 80},
      {"mm.example.org:8080", true, "mm.example.org", 8080},
      {"[::1]:9000", true, "::1", 9000},
      {"[::1]", true, "::1", 80},
      {"host:0", false, "", 80},
      {"host:65536", false, "", 80},
      {"host:12x", false, "", 80},
      {":80", false, "", 80},
      {"a:b:c", false, "", 80},
      {"bad host", false, "", 80},
      {"x;rm", false, "", 80},
  };
  // A rejected text must also drop the address set before it: "host:0" follows the accepted
  // "[::1]", yet the host must read empty and the port 80.
  for (auto& c : cases) {
    EXPECT_EQ(SetMatchmakerAddress(c.text), c.ok) << c.text;
    EXPECT_EQ(GetMatchmakerHost(), c.host) << c.text;
    EXPECT_EQ(GetMatchmakerPort(), c.port) << c.text;
    EXPECT_EQ(IsMatchmakerOn(), c.host[0] != 0) << c.text;
  }
  SetMatchmakerAddress("");
}

TEST(Matchmaker, OffDoesNothingAndALocalServiceIsReached) {
  SetMatchmakerAddress("");
  ReconnectMatchmaker();
  EXPECT_FALSE(IsMatchmakerConnected());

  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one, in network
  // byte order.
  addr.sin_port = 0;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t len = sizeof(addr);
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string address = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  ASSERT_TRUE(SetMatchmakerAddress(address.c_str()));
  // Nobody calls accept: the kernel completes the handshake for a listening socket, so one thread
  // can play both sides.
  ReconnectMatchmaker();
  EXPECT_TRUE(IsMatchmakerConnected());
  ShutdownMatchmaker();
  EXPECT_FALSE(IsMatchmakerConnected());
  close(listener);

  // A refused connection returns at once and leaves the matchmaker unconnected.
  ReconnectMatchmaker();
  EXPECT_FALSE(IsMatchmakerConnected());
  SetMatchmakerAddress("");
}

// A resolver that does not answer until the test lets it go (or long after any timeout).
std::mutex g_StandInMutex;
std::condition_variable g_StandInChanged;
bool g_bStandInReleased = false, g_bStandInReturned = false;
int g_nStandInCalls = 0;
int NeverAnswers(const char*, const char*, const addrinfo*, addrinfo** out) {
  std::unique_lock<std::mutex> lock(g_StandInMutex);
  ++g_nStandInCalls;
  // The wait gives up the mutex while it sleeps, so the test can take it to release the resolver.
  // The time limit ends the lookup even if that never happens.
  g_StandInChanged.wait_for(lock, std::chrono::milliseconds(10 * MATCHMAKER_CONNECT_TIMEOUT_MS),
                            [] { return g_bStandInReleased; });
  *out = nullptr;
  g_bStandInReturned = true;
  g_StandInChanged.notify_all();
  return EAI_AGAIN;
}

TEST(MatchmakerThread, AHostNameThatNeverAnswersCostsNoMoreThanTheTimeout) {
  SetMatchmakerResolver(NeverAnswers);
  ASSERT_TRUE(SetMatchmakerAddress("matchmaker.invalid:8080"));
  const auto start = std::chrono::steady_clock::now();
  ReconnectMatchmaker();
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(IsMatchmakerConnected());
  EXPECT_LT(waited, MATCHMAKER_CONNECT_TIMEOUT_MS + 1000);
  {
    // The abandoned lookup ends on its own once the resolver answers.
    std::unique_lock<std::mutex> lock(g_StandInMutex);
    EXPECT_EQ(g_nStandInCalls, 1);
    g_bStandInReleased = true;
    g_StandInChanged.notify_all();
    // The same condition variable serves both directions: the resolver waits for the released
    // flag, the test for the returned one.
    EXPECT_TRUE(g_StandInChanged.wait_for(lock, std::chrono::seconds(5), [] { return g_bStandInReturned; }));
  }
  SetMatchmakerResolver(nullptr);
  SetMatchmakerAddress("");
}

}  // namespace
