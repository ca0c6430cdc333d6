#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/date_time.h"
#include "core/logger.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/embedded_internal.h"
#include "platform/backend/embedded/sqlite_db.h"

// Realtime: every change is a row of the events table; the dispatcher thread of each
// process reads the new rows, names their events and channels and hands them to the
// subscribers whose roles may see them.

namespace korvanto::backend {

namespace {
std::vector<std::string> documentEvents(const std::string& db, const std::string& coll,
                                        const std::string& id, const std::string& action) {
  std::vector<std::string> out;
  const std::string ids[3] = {db, coll, id};
  for (int mask = 0; mask < 8; ++mask) {
    std::string base = "databases." + ((mask & 4) ? std::string("*") : ids[0]) + ".collections." +
                       ((mask & 2) ? std::string("*") : ids[1]) + ".documents." +
                       ((mask & 1) ? std::string("*") : ids[2]);
    out.push_back(base + "." + action);
    out.push_back(base);
  }
  for (int mask = 0; mask < 4; ++mask)
    out.push_back("databases." + ((mask & 2) ? std::string("*") : db) + ".collections." +
                  ((mask & 1) ? std::string("*") : coll));
  out.push_back("databases." + db);
  out.push_back("databases.*");
  return out;
}

std::vector<std::string> sessionEvents(const std::string& user, const std::string& session,
                                       const std::string& action) {
  return {"users." + user + ".sessions." + session + "." + action,
          "users." + user + ".sessions." + session,
          "users." + user + ".sessions.*." + action,
          "users.*.sessions.*." + action,
          "users." + user + ".sessions.*",
          "users.*.sessions.*",
          "users." + user,
          "users.*"};
}

void expandEvent(const std::string& kind, const std::string& a, const std::string& b,
                 const std::string& c, const std::string& action, RealtimeMessage& m) {
  if (kind == "document") {
    std::string base = "databases." + a + ".collections." + b + ".documents";
    m.channels = {"documents", base, base + "." + c};
    m.events = documentEvents(a, b, c, action);
  } else if (kind == "file") {
    std::string base = "buckets." + a + ".files";
    m.channels = {"files", base, base + "." + c};
    m.events = {
        base + "." + c + "." + action, base + "." + c,      base + ".*." + action, base + ".*",
        "buckets.*.files.*." + action, "buckets.*.files.*", "buckets." + a,        "buckets.*"};
  } else if (kind == "membership") {
    // a: team, c: membership
    m.channels = {"memberships", "memberships." + c};
    const std::string base = "teams." + a + ".memberships";
    m.events = {base + "." + c + "." + action, base + "." + c,         base + ".*." + action,
                base + ".*",                   "teams.*.memberships.*." + action,
                "teams.*.memberships.*",       "teams." + a,          "teams.*"};
  } else if (kind == "session") {
    m.channels = {"account"};
    m.events = sessionEvents(a, c, action);
  }
}
}  // namespace

class EmbeddedSubscription : public Subscription {
 public:
  std::set<std::string> channels;
  RealtimeCallback callback;
  std::weak_ptr<EmbeddedBackend> view;
  std::weak_ptr<EmbeddedCore> core;
  std::mutex callMutex;
  std::atomic<bool> isClosed{false};
  long long after = 0;  // only events written after the subscription

  void close() override {
    if (isClosed.exchange(true)) return;
    auto c = core.lock();
    if (c && std::this_thread::get_id() == c->dispatcherId) return;  // inside a callback
    std::lock_guard wait(callMutex);  // let a running callback finish
  }
  bool closed() const override { return isClosed; }
};

// A subscriber that needs a secret reads the document again; the events table keeps none.
void EmbeddedCore::addEvent(const char* kind, const std::string& a, const std::string& b,
                            const std::string& c, const std::string& action,
                            const std::vector<std::string>& roles, const Json& payload) {
  if (quietEvents) return;
  Statement st(conn->handle(),
               "INSERT INTO events(at, kind, a, b, c, action, roles, payload) VALUES (?, ?, ?, ?, "
               "?, ?, ?, ?)");
  st.bindAll({static_cast<long long>(nowMicros()), std::string(kind), a, b, c, action,
              Json(roles).dump(),
              (std::string(kind) == "document" ? withoutSecrets(payload) : payload).dump()})
      .run();
  wake.notify_all();
}

void EmbeddedCore::dispatchLoop() {
  dispatcherId = std::this_thread::get_id();
  std::unique_ptr<sql::Connection> own;
  try {
    own = std::make_unique<sql::Connection>(folder + "/backend.sqlite");
  } catch (const std::exception& e) {
    logger().e("Echtzeit-Verteiler konnte nicht starten: ", e);
    return;
  }
  auto lastPrune = std::chrono::steady_clock::now();
  while (!stopping) {
    {
      std::unique_lock lock(wakeMutex);
      wake.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (stopping) break;
    std::vector<std::shared_ptr<EmbeddedSubscription>> live;
    struct Row {
      long long id;
      RealtimeMessage msg;
      std::vector<std::string> roles;
      std::string endedSession;  // a session deleted: its id
    };
    std::vector<Row> rows;
    try {
      {
        // the snapshot of subscribers and the events read belong together (see subscribe)
        std::lock_guard lock(subsMutex);
        std::erase_if(subs, [](const auto& w) {
          auto s = w.lock();
          return !s || s->closed();
        });
        for (auto& w : subs)
          if (auto s = w.lock()) live.push_back(s);
        if (live.empty()) {
          // nobody listens: later subscribers start after the newest event anyway
          Statement last(own->handle(), "SELECT max(id) FROM events");
          if (last.step() && !last.isNull(0)) lastEvent = last.integer(0);
        } else {
          Statement st(own->handle(),
                       "SELECT id, at, kind, a, b, c, action, roles, payload FROM events WHERE "
                       "id > ? ORDER BY id");
          st.bind(1, lastEvent);
          while (st.step()) {
            Row r;
            r.id = st.integer(0);
            r.msg.timestamp =
                DateTime::fromMicrosecondsSinceEpoch(st.integer(1), true).toIso8601String();
            expandEvent(st.text(2), st.text(3), st.text(4), st.text(5), st.text(6), r.msg);
            r.roles = stringList(parseOr(st.text(7), Json::array()));
            if (st.text(2) == "session" && st.text(6) == "delete") r.endedSession = st.text(5);
            r.msg.payload = parseOr(st.text(8), Json::object());
            rows.push_back(std::move(r));
          }
        }
      }
      if (!rows.empty()) lastEvent = rows.back().id;
      if (!rows.empty() && !live.empty()) {
        std::map<EmbeddedSubscription*, Who> whos;
        std::map<EmbeddedSubscription*, std::string> ownSessions;
        for (auto& s : live) {
          auto v = s->view.lock();
          Who w;
          if (v) {
            std::lock_guard lock(mutex);
            w = whoFor(v->sessionSecret(), v->isElevated());
            ownSessions[s.get()] = v->ownSession();
          }
          whos[s.get()] = w;
        }
        for (const auto& r : rows) {
          for (auto& s : live) {
            if (s->closed() || r.id <= s->after) continue;
            bool channel = false;
            for (const auto& ch : r.msg.channels)
              if (s->channels.count(ch)) channel = true;
            if (!channel) continue;
            const Who& w = whos[s.get()];
            bool allowed = w.elevated;
            for (const auto& role : r.roles)
              if (w.has(role)) allowed = true;
            // The end of the session a client stood for reaches it, though it has no
            // rights any more (another window signed out with the same session).
            if (!r.endedSession.empty() && ownSessions[s.get()] == r.endedSession) allowed = true;
            if (!allowed) continue;
            std::lock_guard call(s->callMutex);
            if (s->closed()) continue;
            try {
              s->callback(r.msg);
            } catch (const std::exception& e) {
              logger().e("Fehler in einem Echtzeit-Empfänger: ", e);
            }
          }
        }
      }
      if (std::chrono::steady_clock::now() - lastPrune > std::chrono::seconds(10)) {
        lastPrune = std::chrono::steady_clock::now();
        Statement del(own->handle(), "DELETE FROM events WHERE at < ?");
        del.bind(1, static_cast<long long>(nowMicros()) - 60LL * 1000000).run();
      }
    } catch (const std::exception& e) {
      logger().e("Echtzeit-Verteiler: ", e);
    }
  }
}

// ---- subscriptions ----

std::shared_ptr<Subscription> EmbeddedBackend::subscribe(const std::vector<std::string>& channels,
                                                         RealtimeCallback callback) {
  auto s = std::make_shared<EmbeddedSubscription>();
  s->channels = std::set<std::string>(channels.begin(), channels.end());
  s->callback = std::move(callback);
  s->view = weak_from_this();
  s->core = core_;
  std::lock_guard lock(core_->subsMutex);
  {
    std::lock_guard db(core_->mutex);
    Statement st(core_->conn->handle(), "SELECT coalesce(max(id), 0) FROM events");
    st.step();
    s->after = st.integer(0);
  }
  core_->subs.push_back(s);
  return s;
}

}  // namespace korvanto::backend
