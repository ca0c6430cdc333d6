/*
 * Keeps one WebSocket per hub on a thread with its own Qt event loop and hands incoming events to
 * the subscriptions whose channels match. The first subscribe() starts the thread; later calls
 * change shared state under mutex_ and post work to the loop, where ensureSocket() decides whether
 * to keep, replace or open a socket. A new socket goes through the "connected" message, and an
 * authentication exchange if needed, before markReady() releases waiting subscribers. Losses pass
 * through dropSocket(), which arranges the next attempt. Callbacks run without mutex_ but under
 * their subscription's callMutex, so they may call back into the hub.
 */
#include <QDateTime>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>

#include "core/logger.h"
#include "core/version.h"
#include "platform/backend/remote/remote_internal.h"
#include "platform/http/http_client.h"

// Realtime over one WebSocket per client. The socket listens to the broad channels
// (every document, file and account change the user may see) and each subscription
// picks its own out of them, so subscribing rarely means opening the socket again.
// After the socket was lost and is back, every subscription is told to reload: what
// happened in between never arrives.

namespace korvanto::backend::remote {

namespace {

// covers() names "documents" and "files" literally, so a change to this list has to be matched
// there.
const std::vector<std::string> kBroadChannels{"account", "documents", "files"};

bool rtStartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// True for names such as "databases.main.collections.orders.documents" and those with
// ".documents." inside. The prefix alone is 10 characters, as is ".documents", so the size test
// also keeps size() - 10 from wrapping.
bool rtDocumentChannel(const std::string& channel) {
  return rtStartsWith(channel, "databases.") &&
         (channel.size() > 10 && (channel.find(".documents.") != std::string::npos ||
                                  channel.compare(channel.size() - 10, 10, ".documents") == 0));
}

bool rtFileChannel(const std::string& channel) {
  return rtStartsWith(channel, "buckets.") &&
         (channel.find(".files.") != std::string::npos ||
          (channel.size() > 6 && channel.compare(channel.size() - 6, 6, ".files") == 0));
}

// A channel that passes needs no entry of its own in the socket's URL; any other goes into
// extraChannels_ and may force a new socket.
bool rtBroadlyCovered(const std::string& channel) {
  return std::find(kBroadChannels.begin(), kBroadChannels.end(), channel) != kBroadChannels.end() ||
         rtDocumentChannel(channel) || rtFileChannel(channel);
}

// Tolerates odd server data: a value that is no array gives an empty list, and entries that are
// not strings are skipped.
std::vector<std::string> rtStrings(const Json& list) {
  std::vector<std::string> out;
  if (list.is_array())
    for (const auto& v : list)
      if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

std::string rtNow() {
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace

// One subscriber's channels and callback. The hub holds it by shared_ptr and it holds the hub
// weakly, so the two do not keep each other alive.
class HubSubscription : public Subscription {
 public:
  std::vector<std::string> channels;
  RealtimeCallback callback;
  std::weak_ptr<RealtimeHub> hub;
  // Held while the callback runs, and isClosed is tested again once it is taken. That pairing lets
  // close() wait for a running callback and keeps a later one from starting.
  std::mutex callMutex;
  std::atomic<bool> isClosed{false};
  bool waiting = false;  // subscribe() still waits for the socket (guarded by the hub's mutex)

  void close() override {
    // The exchange lets just the first call do the work; a repeated close() returns at once.
    if (isClosed.exchange(true)) return;
    if (auto h = hub.lock()) {
      h->forget(this);
      // The hub thread may already hold callMutex here, and locking it again would deadlock.
      // Callers on other threads do wait below, so they must not hold a lock the callback needs.
      if (h->onHubThread()) return;  // inside a callback
    }
    std::lock_guard wait(callMutex);  // let a running callback finish
  }
  bool closed() const override { return isClosed; }

  bool listensTo(const std::vector<std::string>& messageChannels) const {
    for (const auto& c : channels)
      if (std::find(messageChannels.begin(), messageChannels.end(), c) != messageChannels.end())
        return true;
    return false;
  }
};

// What lives on the hub thread.
struct RealtimeHub::Loop {
  QEventLoop events;
  // Receiver of posted work and of the socket and timer signals. It is created in run(), so these
  // run on the hub thread, and work still queued is discarded when it is destroyed.
  QObject context;
  QWebSocket* socket = nullptr;
  std::set<std::string> socketChannels;
  bool authPending = false;
  bool socketReady = false;
  // Index into reconnectDelays; grows with each scheduled retry and returns to 0 once a socket is
  // ready.
  std::size_t attempt = 0;
  QTimer retry, ping, handshake;
  std::chrono::steady_clock::time_point lastMessage;
};

RealtimeHub::RealtimeHub(Settings settings, std::shared_ptr<SessionBox> session)
    : settings_(std::move(settings)), session_(std::move(session)) {
  // scheduleRetry() computes delays.size() - 1, which needs at least one entry.
  if (settings_.reconnectDelays.empty())
    settings_.reconnectDelays.push_back(std::chrono::seconds(1));
}

RealtimeHub::~RealtimeHub() {
  // The thread keeps the hub alive, so only that thread can end it here.
  if (thread_.joinable()) thread_.detach();
}

void RealtimeHub::start() {
  started_ = true;
  pendingOpen_ = true;
  // The thread owns a reference to the hub, so the hub outlives run(). Releasing it may run the
  // destructor on this very thread, which is why that one detaches instead of joining.
  thread_ = std::thread([self = shared_from_this()]() mutable {
    self->run();
    self.reset();
  });
}

void RealtimeHub::stop() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    // Posted directly because post() refuses work once stopping_ is set. Holding mutex_ keeps the
    // Loop alive here: run() clears loop_ under the same mutex before destroying it.
    if (loop_) {
      Loop* loop = loop_;
      QMetaObject::invokeMethod(
          &loop->context, [loop] { loop->events.quit(); }, Qt::QueuedConnection);
    }
    // Moved out so the join happens after mutex_ is released; run() needs that mutex to finish,
    // and joining under it would deadlock.
    thread = std::move(thread_);
    for (auto& s : subs_) s->isClosed = true;
    subs_.clear();
  }
  changed_.notify_all();
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id())
    thread.detach();  // ended from a callback: the thread ends right after it
  else
    thread.join();
}

void RealtimeHub::post(std::function<void()> work) {
  // with mutex_ held
  if (!loop_ || stopping_) return;
  QMetaObject::invokeMethod(&loop_->context, std::move(work), Qt::QueuedConnection);
}

std::set<std::string> RealtimeHub::wantedChannels() const {
  std::set<std::string> out(kBroadChannels.begin(), kBroadChannels.end());
  out.insert(extraChannels_.begin(), extraChannels_.end());
  return out;
}

// Whether a socket listening to have delivers everything in want, by exact name or through a broad
// channel. With {"account", "documents", "files"}, "databases.main.collections.orders.documents"
// is covered while "teams" is not.
bool RealtimeHub::covers(const std::set<std::string>& have, const std::vector<std::string>& want) {
  for (const auto& w : want) {
    if (have.count(w)) continue;
    if (rtDocumentChannel(w) && have.count("documents")) continue;
    if (rtFileChannel(w) && have.count("files")) continue;
    return false;
  }
  return true;
}

std::shared_ptr<Subscription> RealtimeHub::subscribe(const std::vector<std::string>& channels,
                                                     RealtimeCallback callback) {
  auto sub = std::make_shared<HubSubscription>();
  sub->channels = channels;
  sub->callback = std::move(callback);
  sub->hub = weak_from_this();
  // A callback that subscribes must not wait: it would block the thread that has to bring the
  // connection up.
  const bool mayWait = !onHubThread();
  std::unique_lock lock(mutex_);
  if (stopping_) {
    sub->isClosed = true;
    return sub;
  }
  for (const auto& c : channels)
    if (!rtBroadlyCovered(c)) extraChannels_.insert(c);
  subs_.push_back(sub);
  // Taken before any replacement is asked for: a ready socket that already carries the channels
  // means no waiting at all.
  const bool served = ready_ && covers(readyChannels_, channels);
  if (!started_) {
    start();
  } else if (!openChannels_.empty() && !covers(openChannels_, channels)) {
    // The socket on hand does not carry the channel: one that does replaces it. In an
    // outage the next attempt takes the channel along.
    pendingOpen_ = true;
    post([this] { ensureSocket(); });
  }
  if (mayWait && !served) {
    // Events written after subscribe() returns must arrive: wait while a connection is
    // on its way, but not through the pauses between attempts of an outage.
    sub->waiting = true;
    // A changed count means an attempt failed during this wait, so the caller is let go instead of
    // sitting through the retries. Running out of subscribeWait also returns the subscription,
    // which stays registered and is served once a socket is ready.
    const long long failuresBefore = failures_;
    changed_.wait_for(lock, settings_.subscribeWait, [&] {
      return stopping_ || failures_ != failuresBefore ||
             (ready_ && covers(readyChannels_, channels)) || (!connecting_ && !pendingOpen_);
    });
    sub->waiting = false;
  }
  return sub;
}

void RealtimeHub::forget(HubSubscription* subscription) {
  std::lock_guard lock(mutex_);
  std::erase_if(subs_, [subscription](const auto& s) { return s.get() == subscription; });
}

void RealtimeHub::sessionChanged() {
  std::lock_guard lock(mutex_);
  if (!started_) return;
  // Set together with the post so that a subscriber does not take the gap between the old socket
  // and the new one for an outage and stop waiting.
  pendingOpen_ = true;
  post([this] {
    if (loop_->socket) dropSocket(true);
    ensureSocket();
  });
}

// ---- the hub thread ----

void RealtimeHub::run() {
  threadId_ = std::this_thread::get_id();
  {
    Loop loop;
    loop.retry.setSingleShot(true);
    QObject::connect(&loop.retry, &QTimer::timeout, &loop.context, [this] { ensureSocket(); });
    loop.handshake.setSingleShot(true);
    // Covers the whole way to ready, not just the TCP connection: a server that accepts but never
    // sends "connected" or answers the authentication is dropped as a failure too.
    QObject::connect(&loop.handshake, &QTimer::timeout, &loop.context, [this] {
      if (loop_->socket && !loop_->socketReady) {
        logger().e("Echtzeitverbindung: keine Antwort des Servers");
        dropSocket(false);
      }
    });
    loop.ping.setInterval(static_cast<int>(settings_.pingInterval.count()));
    QObject::connect(&loop.ping, &QTimer::timeout, &loop.context, [this] {
      Loop* l = loop_;
      if (!l->socket || !l->socketReady) return;
      // A connection that went silent is taken for lost.
      if (std::chrono::steady_clock::now() - l->lastMessage >
          2 * settings_.pingInterval + settings_.connectTimeout) {
        logger().e("Echtzeitverbindung: keine Antwort auf das Lebenszeichen");
        dropSocket(false);
        return;
      }
      l->socket->sendTextMessage(QStringLiteral("{\"type\":\"ping\"}"));
    });
    {
      std::lock_guard lock(mutex_);
      // stop() may have come before the Loop was published, when it had nothing to tell to quit.
      if (stopping_) return;
      loop_ = &loop;
    }
    ensureSocket();
    loop.events.exec();
    if (loop.socket) dropSocket(true);
    // Declared after loop, so the mutex is released before the Loop is destroyed; with loop_
    // already null, no other thread can post to it by then.
    std::lock_guard lock(mutex_);
    loop_ = nullptr;
    ready_ = false;
    connecting_ = false;
    pendingOpen_ = false;
  }
  changed_.notify_all();
}

// Brings the socket in line with the wanted channels; reached from run(), the retry timer and
// posted work. A socket that is still connecting counts as well, so repeated requests do not
// restart it.
void RealtimeHub::ensureSocket() {
  Loop* l = loop_;
  std::set<std::string> wanted;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    wanted = wantedChannels();
  }
  // std::includes needs sorted ranges, which std::set provides. A socket with more channels than
  // wanted is kept.
  if (l->socket && std::includes(l->socketChannels.begin(), l->socketChannels.end(), wanted.begin(),
                                 wanted.end())) {
    {
      std::lock_guard lock(mutex_);
      pendingOpen_ = false;
    }
    changed_.notify_all();
    return;
  }
  if (l->socket) dropSocket(true);  // a wider set follows at once
  l->retry.stop();
  openSocket(wanted);
}

void RealtimeHub::openSocket(const std::set<std::string>& channels) {
  Loop* l = loop_;
  std::string url = settings_.url + "?project=" + http::percentEncode(settings_.projectId);
  // "%5B%5D" is "[]" encoded, so the name repeats once per channel:
  // "?project=shop&channels%5B%5D=account&channels%5B%5D=documents&channels%5B%5D=files". The
  // session is not part of the request; onText() sends it later.
  for (const auto& c : channels) url += "&channels%5B%5D=" + http::percentEncode(c);
  QNetworkRequest request(QUrl(QString::fromStdString(url), QUrl::StrictMode));
  request.setRawHeader("User-Agent", QByteArray("Korvanto/") + kAppVersion);
  if (rtStartsWith(settings_.url, "wss:")) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!settings_.caFile.empty()) {
      const auto certificates = QSslCertificate::fromPath(QString::fromStdString(settings_.caFile));
      if (certificates.isEmpty())
        logger().e("Echtzeitverbindung: keine Zertifikate in der CA-Datei gefunden");
      // Added to the default configuration's certificates, not put in their place.
      ssl.addCaCertificates(certificates);
    }
    request.setSslConfiguration(ssl);
  }
  auto* s = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, &l->context);
  if (settings_.loopback) s->setProxy(QNetworkProxy::NoProxy);
  QObject::connect(s, &QWebSocket::textMessageReceived, &l->context, [this, s](const QString& t) {
    // Signals of a socket that has been replaced are ignored, here and in the handlers below. An
    // error followed by a disconnect therefore counts as one failure.
    if (s != loop_->socket) return;
    loop_->lastMessage = std::chrono::steady_clock::now();
    onText(t.toStdString());
  });
  QObject::connect(s, &QWebSocket::disconnected, &l->context, [this, s] {
    if (s == loop_->socket) dropSocket(false);
  });
  QObject::connect(s, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &l->context,
                   [this, s](QAbstractSocket::SocketError) {
                     if (s != loop_->socket) return;
                     logger().e("Echtzeitverbindung: " + s->errorString().toStdString());
                     dropSocket(false);
                   });
  // Only logs. As ignoreSslErrors() is not called, Qt still ends the connection.
  QObject::connect(s, &QWebSocket::sslErrors, &l->context, [](const QList<QSslError>& errors) {
    for (const auto& e : errors)
      logger().e("Echtzeitverbindung, Zertifikat: " + e.errorString().toStdString());
  });
  l->socket = s;
  l->socketChannels = channels;
  l->authPending = false;
  l->socketReady = false;
  l->lastMessage = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    connecting_ = true;
    pendingOpen_ = false;
    // From here subscribe() compares against this set, even before the socket is ready, and asks
    // for a replacement only for channels it lacks.
    openChannels_ = channels;
  }
  l->handshake.start(static_cast<int>((settings_.connectTimeout * 2).count()));
  s->open(request);
}

// Drops the current socket, if there is one. A planned drop (new session, wider channels,
// shutdown) neither counts as a failure nor starts the retry timer, so subscribers waiting for the
// replacement keep waiting; an unplanned one does both.
void RealtimeHub::dropSocket(bool planned) {
  Loop* l = loop_;
  QWebSocket* s = l->socket;
  if (!s) return;
  l->socket = nullptr;
  l->socketReady = false;
  l->authPending = false;
  l->handshake.stop();
  l->ping.stop();
  // Disconnected before abort(), which can itself emit disconnected. deleteLater() is needed
  // because this may be running inside one of the socket's own signals.
  QObject::disconnect(s, nullptr, &l->context, nullptr);
  s->abort();
  s->deleteLater();
  {
    std::lock_guard lock(mutex_);
    ready_ = false;
    connecting_ = false;
    readyChannels_.clear();
    openChannels_.clear();
    if (!planned) ++failures_;
  }
  changed_.notify_all();
  if (!planned) scheduleRetry();
}

void RealtimeHub::scheduleRetry() {
  Loop* l = loop_;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
  }
  const auto& delays = settings_.reconnectDelays;
  // With the default list the first retry waits 500 ms, the second 1 s, and from the sixth on
  // min(attempt, 5) stays at the last entry, 30 s.
  const auto delay = delays[std::min(l->attempt, delays.size() - 1)];
  ++l->attempt;
  l->retry.start(static_cast<int>(delay.count()));
}

// Runs when the server has greeted the socket and authentication is settled, whether accepted or
// refused. State is published and waiters are woken before any reload callback, so a slow callback
// does not hold up subscribe().
void RealtimeHub::markReady() {
  Loop* l = loop_;
  l->socketReady = true;
  l->authPending = false;
  l->attempt = 0;
  l->handshake.stop();
  l->ping.start();
  std::vector<std::shared_ptr<HubSubscription>> reload;
  {
    std::lock_guard lock(mutex_);
    ready_ = true;
    connecting_ = false;
    readyChannels_ = l->socketChannels;
    // Whoever was subscribed before this socket may have missed changes meanwhile.
    for (const auto& s : subs_)
      if (!s->waiting) reload.push_back(s);
  }
  changed_.notify_all();
  for (const auto& s : reload) {
    // The reload signal is a message with the subscription's own channels, no events and an empty
    // object as payload.
    RealtimeMessage m;
    m.channels = s->channels;
    m.timestamp = rtNow();
    m.payload = Json::object();
    std::lock_guard call(s->callMutex);
    if (s->closed()) continue;
    try {
      s->callback(m);
    } catch (const std::exception& e) {
      logger().e("Fehler in einem Echtzeit-Empfänger: ", e);
    }
  }
}

void RealtimeHub::onText(const std::string& text) {
  Loop* l = loop_;
  // With exceptions switched off, bad JSON gives a discarded value, which fails the is_object()
  // test below.
  const Json message = Json::parse(text, nullptr, false);
  if (!message.is_object() || !message.contains("type") || !message["type"].is_string()) {
    logger().e("Echtzeitverbindung: unverständliche Nachricht des Servers");
    return;
  }
  const std::string type = message["type"].get<std::string>();
  const Json data = message.contains("data") ? message["data"] : Json::object();
  if (type == "connected") {
    const bool anonymous = !data.is_object() || !data.contains("user") || data["user"].is_null() ||
                           data["user"].empty();
    const std::string session = session_ ? session_->get() : "";
    // The server greeted the socket without a user although a session is at hand: send it and put
    // off ready until the answer, so that waiting subscribers are not released while the socket is
    // still a guest's.
    if (anonymous && !session.empty()) {
      l->authPending = true;
      const Json auth{{"type", "authentication"}, {"data", {{"session", session}}}};
      l->socket->sendTextMessage(QString::fromStdString(auth.dump()));
    } else {
      markReady();
    }
  } else if (type == "response") {
    if (data.is_object() && data.value("to", "") == "authentication") {
      if (!data.value("success", false))
        logger().e("Echtzeitverbindung: Anmeldung mit der Sitzung abgelehnt");
      // A refusal also leads to ready, as a guest. The test keeps a late answer from triggering a
      // second round of reloads.
      if (!l->socketReady) markReady();
    }
  } else if (type == "event") {
    if (!data.is_object()) return;
    RealtimeMessage m;
    m.events = rtStrings(data.value("events", Json::array()));
    m.channels = rtStrings(data.value("channels", Json::array()));
    if (data.contains("timestamp"))
      m.timestamp = data["timestamp"].is_string() ? data["timestamp"].get<std::string>()
                                                  : data["timestamp"].dump();
    m.payload = data.contains("payload") ? data["payload"] : Json::object();
    dispatch(m);
  } else if (type == "error") {
    std::string why = data.is_object() ? data.value("message", "") : "";
    logger().e("Echtzeitverbindung, Fehler des Servers: " + why);
    // A session the server no longer takes: go on as a guest.
    if (l->authPending) markReady();
  }
  // "pong" only shows that the connection lives.
}

void RealtimeHub::dispatch(const RealtimeMessage& message) {
  // Copied under the mutex and called after its release, since a callback may subscribe or close
  // and both take mutex_. The shared pointers keep a subscription alive even if it is forgotten
  // meanwhile.
  std::vector<std::shared_ptr<HubSubscription>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& s : subs_)
      if (!s->closed() && s->listensTo(message.channels)) targets.push_back(s);
  }
  for (const auto& s : targets) {
    std::lock_guard call(s->callMutex);
    // It may have been closed after the list was made, for instance by the callback of an earlier
    // target.
    if (s->closed()) continue;
    try {
      s->callback(message);
    } catch (const std::exception& e) {
      logger().e("Fehler in einem Echtzeit-Empfänger: ", e);
    }
  }
}

}  // namespace korvanto::backend::remote
