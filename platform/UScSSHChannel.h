// Local port forwarding over a connected TScSSHClient: a listener on
// 127.0.0.1:SourcePort whose every accepted connection is carried through the
// SSH session to DestHost:DestPort, opened from the server's side.
//
// One forwarding thread owns the SSH session while the channel is connected:
// it accepts, opens the forwarded channels and moves the bytes in a poll()
// loop. Connect and Disconnect are called from the client's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class TScSSHClient;

class TScSSHChannel {
public:
  TScSSHChannel();
  ~TScSSHChannel();
  TScSSHChannel(const TScSSHChannel&) = delete;
  TScSSHChannel& operator=(const TScSSHChannel&) = delete;

  TScSSHClient* Client() const { return FClient; }
  void SetClient(TScSSHClient* client);

  int SourcePort = 0;
  std::string DestHost;
  int DestPort = 0;
  // Seconds to wait for the server to open a forwarded connection.
  int Timeout = 15;
  // The listener's address. Only the loopback interface is served, so other
  // hosts can never reach the destination through the user's SSH session.
  static constexpr const char* BindAddress = "127.0.0.1";

  // The listener is open and the forwarding thread runs.
  bool Connected() const { return FListenFd >= 0 && !FEnded.load(); }
  // Opens the listener and starts forwarding; raises Exception when the
  // client is not connected or the port cannot be bound.
  void Connect();
  // Stops forwarding, closes every forwarded connection and the listener.
  void Disconnect();

  // The error that ended forwarding early (the session was lost), if any.
  std::string LastError() const;

private:
  friend class TScSSHClient;
  void Run();

  TScSSHClient* FClient = nullptr;
  int FListenFd = -1;
  int FWakeFd = -1;  // eventfd that tells the thread to stop
  std::thread FThread;
  std::atomic<bool> FEnded{false};
  std::string FLastError;  // written by the thread before FEnded
};
