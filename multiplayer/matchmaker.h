#pragma once
// The matchmaker client: the connection to the matchmaker service named by the command-line
// setting "matchmaker:HOST[:PORT]" (absent: the matchmaker is off), and its connection thread.
#include <string>

#include "core/types.h"

constexpr u16 MATCHMAKER_DEFAULT_PORT = 80;
// A connect attempt, the host-name lookup included, never takes longer than this.
constexpr u32 MATCHMAKER_CONNECT_TIMEOUT_MS = 1500;

// The host-name lookup (getaddrinfo's arguments and result; the list is freed with freeaddrinfo).
// Tests put a stand-in here; nullptr restores getaddrinfo.
struct addrinfo;
typedef int (*tMatchmakerResolver)(const char* host, const char* service, const struct addrinfo* hints,
                                    struct addrinfo** out);
void SetMatchmakerResolver(tMatchmakerResolver resolver);

// Sets the matchmaker address from "HOST[:PORT]" ("[v6]:PORT" for IPv6); an empty text turns the
// matchmaker off. False (and the matchmaker off) for a malformed address.
bool SetMatchmakerAddress(const char* hostPort);
bool IsMatchmakerOn();
const std::string& GetMatchmakerHost();
u16 GetMatchmakerPort();
bool IsMatchmakerConnected();

// Body of the matchmaker connection thread: waits for g_hMatchmakerEvent, then CreateUdpSocket and
// ConnectMatchmaker.
void MatchmakerConnectThread();
void CreateUdpSocket();
// Connects when on and not connected; returns when the attempt has ended.
void ConnectMatchmaker();
// Last step of the one-time initialisation: clears the version-refused flag and connects.
void ReconnectMatchmaker();
void UpdateMatchmaker();
void SendStartGameMetrics(i32 level);
void WithdrawNetGameOnExit();
void ShutdownMatchmaker();
