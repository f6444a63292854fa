/*
 * Carries local TCP connections through an SSH session. Connect opens the listener and a wake-up
 * event, then starts a thread in Run; Disconnect signals that event and joins the thread before it
 * closes either descriptor. A round of Run polls, accepts at most one connection, moves bytes from
 * sockets to channels and then back, and drops finished forwards. Each direction holds one buffer
 * that is refilled only once it is empty, so a slow receiver holds back its sender. FEnded is the
 * flag through which the thread hands its result to the other side.
 */
#include "UScSSHChannel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libssh/libssh.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <vector>

#include "UScSSHClient.h"
#include "USysUtils.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

// One accepted local connection and its forwarded SSH channel.
struct TForward {
  int Fd = -1;
  ssh_channel Channel = nullptr;
  std::vector<char> ToChannel;  // read from the socket, not yet written to the channel
  size_t ToChannelPos = 0;
  std::vector<char> ToSocket;   // read from the channel, not yet written to the socket
  size_t ToSocketPos = 0;
  bool SocketEof = false;       // the local side stopped sending
  bool ChannelEofSent = false;
  bool ChannelEof = false;      // the remote side stopped sending
  bool SocketShutdown = false;
  bool Dead = false;

  bool PendingToChannel() const { return ToChannelPos < ToChannel.size(); }
  bool PendingToSocket() const { return ToSocketPos < ToSocket.size(); }
  // Freeing the channel calls into libssh, so a forward must be destroyed while the session still
  // exists and on the thread that owns it. Run meets this by clearing its list before it returns.
  ~TForward() {
    if (Channel) {
      ssh_channel_close(Channel);
      ssh_channel_free(Channel);
    }
    if (Fd >= 0) ::close(Fd);
  }
};

// True means the socket is still usable, even when bytes remain; false means the forward must be
// dropped. With 1000 bytes waiting and 600 taken before EAGAIN, ToSocketPos becomes 600 and the
// other 400 go out after the next POLLOUT. MSG_NOSIGNAL turns a write to a closed peer into an
// error instead of a SIGPIPE that would end the process.
bool FlushToSocket(TForward& f) {
  while (f.PendingToSocket()) {
    const ssize_t n = ::send(f.Fd, f.ToSocket.data() + f.ToSocketPos, f.ToSocket.size() - f.ToSocketPos, MSG_NOSIGNAL);
    if (n > 0) {
      f.ToSocketPos += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
  f.ToSocket.clear();
  f.ToSocketPos = 0;
  return true;
}

// Same contract as FlushToSocket, but no poll event tells when the window opens again, so Run has
// to call this every round.
bool FlushToChannel(TForward& f) {
  while (f.PendingToChannel()) {
    const uint32_t len = static_cast<uint32_t>(f.ToChannel.size() - f.ToChannelPos);
    const int n = ssh_channel_write(f.Channel, f.ToChannel.data() + f.ToChannelPos, len);
    if (n == SSH_ERROR) return false;
    if (n == 0) return true;  // the remote window is full: retry later
    f.ToChannelPos += static_cast<size_t>(n);
  }
  f.ToChannel.clear();
  f.ToChannelPos = 0;
  return true;
}

}  // namespace

TScSSHChannel::TScSSHChannel() = default;

TScSSHChannel::~TScSSHChannel() {
  // Joins the thread first: destroying a std::thread that is still joinable terminates the
  // process.
  Disconnect();
  if (FClient) FClient->Detach(this);
}

void TScSSHChannel::SetClient(TScSSHClient* client) {
  if (client == FClient) return;
  // The thread uses the old client's session, so it has to end before the client pointer changes.
  Disconnect();
  if (FClient) FClient->Detach(this);
  FClient = client;
  if (FClient) FClient->Attach(this);
}

std::string TScSSHChannel::LastError() const { return FEnded.load() ? FLastError : std::string(); }

void TScSSHChannel::Connect() {
  if (Connected()) return;
  // Connected() is also false when the thread ended by itself. That thread still has to be joined
  // and its descriptors closed before FThread can take a new one.
  Disconnect();
  if (!FClient || !FClient->Connected()) throw Exception("The SSH client is not connected.");
  // Port 0 is refused too, since bind() would take it as a request for any free port.
  if (SourcePort <= 0 || SourcePort > 65535) throw Exception("Invalid listen port " + IntToStr(SourcePort) + ".");

  // Non-blocking, so that accept4 cannot hang the loop when a connection vanishes between poll()
  // and the accept.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw Exception(std::string("Cannot create a socket: ") + std::strerror(errno));
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(SourcePort));
  ::inet_pton(AF_INET, BindAddress, &addr.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    // Saved before close(), which may overwrite errno.
    const int err = errno;
    ::close(fd);
    throw Exception("Cannot listen on " + std::string(BindAddress) + ":" + IntToStr(SourcePort) + ": " +
                    std::strerror(err));
  }
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    ::close(fd);
    throw Exception(std::string("Cannot create an event: ") + std::strerror(errno));
  }
  FListenFd = fd;
  FWakeFd = wake;
  // Both are reset before the thread starts, because Run may set them at once.
  FEnded = false;
  FLastError.clear();
  FThread = std::thread([this] { Run(); });
}

void TScSSHChannel::Disconnect() {
  if (FThread.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(FWakeFd, &one, sizeof one);
    FThread.join();
  }
  // Closed after the join, so the thread cannot poll a descriptor number that the system has
  // already given to something else.
  if (FListenFd >= 0) ::close(FListenFd);
  if (FWakeFd >= 0) ::close(FWakeFd);
  FListenFd = FWakeFd = -1;
  FEnded = false;
}

void TScSSHChannel::Run() {
  ssh_session session = static_cast<ssh_session>(FClient->Session());
  const std::string destHost = DestHost;
  const int destPort = DestPort;
  const long openTimeout = Timeout > 0 ? Timeout : 15;
  ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &openTimeout);
  // From here writes to a channel return at once when the window is full; a blocking write would
  // stall all forwards because of one.
  ssh_set_blocking(session, 0);
  // A list keeps its elements in place, so the pointers in polled stay valid when openForward
  // appends during the round.
  std::list<TForward> forwards;
  std::vector<pollfd> fds;
  std::vector<TForward*> polled;
  std::vector<char> buf(kChunk);
  bool anyBuffered = false;

  // Other forwards stand still while this waits, at most for about openTimeout seconds. On failure
  // the channel is freed here and set to null, so that the destructor run by pop_back only closes
  // the socket, which the local peer sees as a closed connection.
  auto openForward = [&](int fd, int peerPort) {
    forwards.emplace_back();
    TForward& f = forwards.back();
    f.Fd = fd;
    f.Channel = ssh_channel_new(session);
    // Opening waits for the server's answer; only this thread uses the session.
    ssh_set_blocking(session, 1);
    const int rc = f.Channel ? ssh_channel_open_forward(f.Channel, destHost.c_str(), destPort, "127.0.0.1", peerPort)
                             : SSH_ERROR;
    ssh_set_blocking(session, 0);
    if (rc != SSH_OK) {
      if (f.Channel) {
        ssh_channel_free(f.Channel);
        f.Channel = nullptr;
      }
      forwards.pop_back();
    }
  };

  for (;;) {
    fds.clear();
    polled.clear();
    // Fixed order: 0 is the wake-up event, 1 the listener, 2 the session, and 3 + i belongs to
    // polled[i].
    fds.push_back({FWakeFd, POLLIN, 0});
    fds.push_back({FListenFd, POLLIN, 0});
    fds.push_back({ssh_get_fd(session), POLLIN, 0});
    bool pendingChannelWrite = false;
    bool readsSession = false;
    for (TForward& f : forwards) {
      short events = 0;
      if (!f.SocketEof && !f.PendingToChannel()) events |= POLLIN;
      if (f.PendingToSocket()) events |= POLLOUT;
      if (f.PendingToChannel()) pendingChannelWrite = true;
      if (!f.PendingToSocket() && !f.ChannelEof) readsSession = true;
      // A socket with nothing to wait for stays out of the poll: a closed
      // peer would otherwise report POLLHUP on every round.
      fds.push_back({events ? f.Fd : -1, events, 0});
      polled.push_back(&f);
    }
    // The session's socket is only watched while this round will call into
    // the session (reading a channel or writing pending data): libssh drains
    // it then. Otherwise incoming packets would keep poll() returning at once
    // with nobody to read them; they wait in the socket, and the SSH windows
    // bound how much can wait.
    if (!readsSession && !pendingChannelWrite) fds[2].fd = -1;
    // Data already inside libssh does not wake poll(), hence 0 when some is buffered. A blocked
    // channel write is retried after 10 ms; otherwise 200 ms bounds how long a lost session goes
    // unnoticed.
    const int timeout = anyBuffered ? 0 : pendingChannelWrite ? 10 : 200;
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
      FLastError = std::string("poll failed: ") + std::strerror(errno);
      break;
    }
    if (fds[0].revents & POLLIN) break;

    if (fds[1].revents & POLLIN) {
      sockaddr_in peer{};
      socklen_t len = sizeof peer;
      const int fd = ::accept4(FListenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd >= 0) openForward(fd, ntohs(peer.sin_port));
    }

    // Local sockets → channels.
    for (size_t i = 0; i < polled.size(); ++i) {
      TForward& f = *polled[i];
      const short rev = fds[3 + i].revents;
      // POLLHUP and POLLERR arrive without being asked for; recv() then tells an orderly end (0)
      // from an error.
      if (!f.SocketEof && !f.PendingToChannel() && (rev & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = ::recv(f.Fd, buf.data(), buf.size(), 0);
        if (n > 0) {
          f.ToChannel.assign(buf.data(), buf.data() + n);
          f.ToChannelPos = 0;
        } else if (n == 0) {
          f.SocketEof = true;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          f.Dead = true;
        }
      }
      if (f.Dead) continue;
      if (!FlushToChannel(f)) f.Dead = true;
      else if (f.SocketEof && !f.PendingToChannel() && !f.ChannelEofSent) {
        ssh_channel_send_eof(f.Channel);
        f.ChannelEofSent = true;
      }
    }

    // Channels → local sockets. Reading one channel may buffer data of the
    // others inside the session, so every channel is asked every round.
    anyBuffered = false;
    for (TForward& f : forwards) {
      if (f.Dead) continue;
      if (!f.PendingToSocket() && !f.ChannelEof) {
        const int n = ssh_channel_read_nonblocking(f.Channel, buf.data(), static_cast<uint32_t>(buf.size()), 0);
        if (n > 0) {
          f.ToSocket.assign(buf.data(), buf.data() + n);
          f.ToSocketPos = 0;
        } else if (n == SSH_EOF || (n == 0 && ssh_channel_is_eof(f.Channel))) {
          f.ChannelEof = true;
        } else if (n == SSH_ERROR) {
          f.Dead = true;
          continue;
        }
      }
      if (!FlushToSocket(f)) {
        f.Dead = true;
        continue;
      }
      if (f.ChannelEof && !f.PendingToSocket() && !f.SocketShutdown) {
        ::shutdown(f.Fd, SHUT_WR);
        f.SocketShutdown = true;
      }
      // Not set while the socket is blocked, because a zero timeout would then spin without
      // progress. Negative results count as well, so an end or error is picked up in the next
      // round without delay.
      if (!f.PendingToSocket() && !f.ChannelEof && ssh_channel_poll(f.Channel, 0) != 0) anyBuffered = true;
    }

    forwards.remove_if([](const TForward& f) {
      // A forward ends when both directions have ended, or when the server closed the channel and
      // all its data has reached the socket. A dead one goes at once, with whatever it still
      // holds.
      const bool done = f.SocketEof && f.ChannelEofSent && f.ChannelEof && !f.PendingToSocket();
      const bool closed = f.Channel && ssh_channel_is_closed(f.Channel) && !f.PendingToSocket() &&
                          ssh_channel_poll(f.Channel, 0) <= 0;
      return f.Dead || done || closed;
    });

    if (!ssh_is_connected(session)) {
      FLastError = std::string("The SSH session was lost: ") + ssh_get_error(session);
      break;
    }
  }
  // The channels go first, then the session returns to blocking mode for the client.
  forwards.clear();
  ssh_set_blocking(session, 1);
  // Set last: a reader that sees true also sees the complete FLastError.
  FEnded = true;
}
