#pragma once
// What the remote client's source files share: the HTTP transport with its handle pool,
// the session, and the realtime hub. Only the files in remote/ include this header.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backend/backend.h"

namespace korvanto::backend::remote {

// The server's address split up once: the URL every path is appended to and the host
// named in error texts.
struct Endpoint {
  std::string base;    // "https://server.example/v1", no trailing slash
  std::string scheme;  // "https" or "http"
  std::string host;
  bool loopback = false;
  // ws(s)://host/v1/realtime
  std::string realtimeUrl() const;
};
// Throws BackendException (code 0) for a malformed endpoint or plain http to another
// machine.
Endpoint parseEndpoint(const std::string& url);

struct SessionBox {
  mutable std::mutex mutex;
  std::string value;  // as the server's session cookie carries it
  std::string id;     // the session's id, when known
  std::string get() const {
    std::lock_guard lock(mutex);
    return value;
  }
};

struct Part {
  std::string name;
  std::string data;
  std::string fileName;  // set for the file itself
};

struct Call {
  std::string method = "GET";                              // GET, POST, PATCH, PUT, DELETE
  std::string path;                                        // below the endpoint, starting with "/"
  std::vector<std::pair<std::string, std::string>> query;  // names and values, not encoded
  std::string json;                                        // JSON body, when not empty
  std::vector<Part> parts;                                 // multipart body instead
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds timeout{std::chrono::seconds(60)};
  bool idempotent = false;  // may be sent again after a lost connection
};

struct Answer {
  long status = 0;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Every value of the header (case-insensitive name), in order.
  std::vector<std::string> all(const std::string& name) const;
};

class Transport {
 public:
  struct Settings {
    Endpoint endpoint;
    std::string projectId;
    std::string caFile;
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    int readRetries = 2;
    std::chrono::milliseconds retryPause{std::chrono::milliseconds(200)};
    // A server key instead of a session (administration, server functions).
    std::string apiKey;
  };
  Transport(Settings settings, std::shared_ptr<SessionBox> session);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // The answer whatever its status; no answer at all throws BackendException (code 0).
  Answer send(const Call& call);
  // The answer of a successful call; any other status throws the server's error.
  Answer expect(const Call& call);
  // expect() with the body read as JSON (a body that is none throws).
  Json json(const Call& call);

  const Settings& settings() const { return settings_; }

 private:
  struct Pool;
  Settings settings_;
  std::shared_ptr<SessionBox> session_;
  std::unique_ptr<Pool> pool_;
  Answer once(const Call& call, int& curlCode);
};

// The error a failed answer stands for: the server's own when it sent one.
[[noreturn]] void throwAnswer(const Answer& answer);

// Realtime: one WebSocket for every subscription of a client, on a thread of its own
// with a Qt event loop. Callbacks run on that thread.
class HubSubscription;

class RealtimeHub : public std::enable_shared_from_this<RealtimeHub> {
 public:
  struct Settings {
    std::string url;  // ws(s)://host/v1/realtime
    std::string projectId;
    std::string caFile;
    bool loopback = false;
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    std::vector<std::chrono::milliseconds> reconnectDelays;
    std::chrono::milliseconds pingInterval{std::chrono::seconds(20)};
    std::chrono::milliseconds subscribeWait{std::chrono::seconds(5)};
  };
  RealtimeHub(Settings settings, std::shared_ptr<SessionBox> session);
  ~RealtimeHub();

  std::shared_ptr<Subscription> subscribe(const std::vector<std::string>& channels,
                                          RealtimeCallback callback);
  // The session changed: the socket is opened again under the new one.
  void sessionChanged();
  // Ends the thread; subscriptions get nothing more.
  void stop();

  // ---- used by the subscriptions and the hub's own thread ----
  void forget(HubSubscription* subscription);
  bool onHubThread() const { return std::this_thread::get_id() == threadId_; }

 private:
  struct Loop;
  Settings settings_;
  std::shared_ptr<SessionBox> session_;

  // Guarded by mutex_.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<HubSubscription>> subs_;
  std::set<std::string> extraChannels_;  // wanted beyond the broad ones; only grows
  std::set<std::string> readyChannels_;  // what the open, ready socket listens to
  std::set<std::string> openChannels_;   // what the socket on hand (ready or not) asks for
  bool ready_ = false;
  bool connecting_ = false;   // a socket is on its way
  bool pendingOpen_ = false;  // the hub thread is asked to open one
  long long failures_ = 0;    // connection attempts that failed so far
  bool started_ = false;
  bool stopping_ = false;
  Loop* loop_ = nullptr;  // lives on the hub thread while it runs

  std::thread thread_;
  std::atomic<std::thread::id> threadId_{};

  void start();  // with mutex_ held
  void run();
  void post(std::function<void()> work);         // runs work on the hub thread; with mutex_ held
  std::set<std::string> wantedChannels() const;  // with mutex_ held
  static bool covers(const std::set<std::string>& have, const std::vector<std::string>& want);

  // Hub thread only.
  void ensureSocket();
  void openSocket(const std::set<std::string>& channels);
  void dropSocket(bool planned);
  void onText(const std::string& text);
  void markReady();
  void dispatch(const RealtimeMessage& message);
  void scheduleRetry();
};

}  // namespace korvanto::backend::remote
