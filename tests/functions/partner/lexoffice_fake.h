/*
 * Plays an accounting web service for tests: a request that reaches the embedded HTTP server runs
 * through answer(), which asks the test's override first, then serves the token endpoint, then
 * demands a known bearer token and finally picks a branch by path and method. Tests seed contacts,
 * vouchers, subscriptions, codes and refresh tokens through the public helpers and afterwards look
 * at the recorded requests or the stored state. Seeded and server-made data share the same
 * containers, which m_ guards because the handler and the test may run at the same time.
 */
#pragma once
// The accounting service as its public API documents it, on a loopback port: contacts
// (optimistic versions, pages of "content"), invoices with their document file, the
// voucher list, event subscriptions, the profile and the OAuth token endpoint with
// proof key and rotating refresh tokens. The settings point the program at it.
#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/logger.h"
#include "packages/partner_repository/models/partner_connection.h"
#include "platform/http/fake_http_server.h"
#include "platform/http/http_client.h"
#include "support/test_env.h"

namespace korvanto::test {

// Cuts the text at each & and splits a pair at its first =, so a=1&b=x%2Fy=z gives a the value 1
// and b the value x/y=z. Only values are percent-decoded; names and plus signs stay as sent. A
// name that comes twice keeps its last value.
inline std::map<std::string, std::string> lexFakeForm(const std::string& body) {
  std::map<std::string, std::string> out;
  std::size_t pos = 0;
  // An empty text or a trailing & makes pos equal to the size once. That round sees an empty pair,
  // which has no = and is dropped, and the step past the end stops the loop.
  while (pos <= body.size()) {
    auto amp = body.find('&', pos);
    if (amp == std::string::npos) amp = body.size();
    const std::string pair = body.substr(pos, amp - pos);
    const auto eq = pair.find('=');
    if (eq != std::string::npos)
      out[pair.substr(0, eq)] =
          QByteArray::fromPercentEncoding(QByteArray::fromStdString(pair.substr(eq + 1)))
              .toStdString();
    pos = amp + 1;
  }
  return out;
}

// The query must come without its leading question mark, which would otherwise become part of the
// first name.
inline std::map<std::string, std::string> lexFakeQuery(const std::string& query) {
  return lexFakeForm(query);
}

// Starts with one accepted access token, tok-1, and with no refresh tokens, so a renewal succeeds
// only after addRefreshToken() or with a token that an earlier exchange handed out.
class LexofficeFake {
 public:
  FakeHttpServer http;
  ScopedEnv scheme{"KORVANTO_LEXOFFICE_SCHEME", "http"};
  // Reads the port from http, so http has to stay declared above it: members are initialized in
  // the order of their declaration.
  ScopedEnv port{"KORVANTO_LEXOFFICE_PORT", std::to_string(http.port())};
  ScopedEnv apiHost{"KORVANTO_LEXOFFICE_API_HOST", "127.0.0.1"};
  // Differs from the API host on purpose of comparison: a test can tell from the host alone
  // whether an address leads to the sign-in page or to the API.
  ScopedEnv appHost{"KORVANTO_LEXOFFICE_APP_HOST", "localhost"};
  ScopedEnv secret{"KORVANTO_LEXOFFICE_CLIENT_SECRET", "client-geheimnis"};
  // Ends in a slash, while returnAddress below has a single slash before its path, and token()
  // compares the two addresses as plain text.
  ScopedEnv frontEnd{"KORVANTO_WEB_FRONTEND_URL", "https://werkstatt.example/"};

  // Answers before the service's own behaviour; nothing = go on as usual.
  std::function<std::optional<FakeResponse>(const RecordedRequest&)> override;
  int conflictsLeft = 0;  // PUTs answered with a version conflict whatever they send
  // The return address the app registration names; a code exchange must send it.
  std::string returnAddress = "https://werkstatt.example/authentication/lexoffice";
  // Seconds reported as expires_in. Nothing here runs out by itself: an issued access token stays
  // accepted for the life of the fake.
  long long expiresIn = 3600;

  LexofficeFake() {
    validAccess_.insert("tok-1");
    // Installed in the constructor body, when all members exist, because answer() uses m_ and the
    // containers declared at the end of the class.
    http.setHandler([this](const RecordedRequest& r) { return answer(r); });
    // Nothing in the tests really waits.
    http::setSleeper([this](std::chrono::milliseconds d) {
      std::lock_guard lock(m_);
      pauses.push_back(d);
    });
  }
  // The sleeper holds a pointer to this object and is set outside it, so it has to be taken away
  // before the object is gone.
  ~LexofficeFake() { http::setSleeper({}); }

  // The pauses asked for, in order, noted instead of waited out.
  std::vector<std::chrono::milliseconds> pauses;

  // Builds a connection in memory only; nothing is stored. Its default token is the one the
  // constructor accepts, but its refresh token ref-1 is unknown to token() until a test adds it.
  PartnerConnection connection(const std::string& token = "tok-1") const {
    PartnerConnection c;
    c.configuration = PartnerConfiguration::lexoffice();
    c.userId = "u-1";
    c.accessToken = token;
    c.refreshToken = "ref-1";
    c.accessDies = DateTime::now().addHours(1);
    c.refreshDies = DateTime::now().addDays(30);
    c.id = "conn-1";
    return c;
  }

  std::vector<RecordedRequest> requests() const { return http.requests(); }
  std::vector<RecordedRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<RecordedRequest> out;
    // Compares the bare path; the query is kept apart in r.query, so one call finds all pages of a
    // list.
    for (const auto& r : http.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  // Contacts
  std::string addContact(Json contact) {
    std::lock_guard lock(m_);
    // Overwrites an id the caller may have set. The counter also numbers invoices, so ids are
    // unique but can have gaps within one kind.
    const std::string id = "c-" + std::to_string(++next_);
    contact["id"] = id;
    if (!contact.contains("version")) contact["version"] = 0;
    contacts_.emplace_back(id, contact);
    return id;
  }
  // Takes no lock itself, since addContact() locks m_ for each contact and a std::mutex must not
  // be locked twice by one thread. A count of 3 gives the customer numbers 10000 to 10002.
  void addCustomers(int count) {
    for (int i = 0; i < count; ++i)
      addContact(
          Json{{"roles", {{"customer", {{"number", 10000 + i}}}}},
               {"person", {{"firstName", "Vorname"}, {"lastName", "Kunde" + std::to_string(i)}}}});
  }
  Json contact(const std::string& id) const {
    std::lock_guard lock(m_);
    for (const auto& [i, c] : contacts_)
      if (i == id) return c;
    // An unknown id gives a JSON null, not an exception.
    return nullptr;
  }
  // Plays a change made elsewhere: a PUT that still sends the earlier version is then refused with
  // 406. An unknown id changes nothing.
  void setContactVersion(const std::string& id, long long version) {
    std::lock_guard lock(m_);
    for (auto& [i, c] : contacts_)
      if (i == id) c["version"] = version;
  }

  // Vouchers
  void addVouchers(const std::string& status, int count) {
    std::lock_guard lock(m_);
    // Ids are built from status and index, as in v-open0, so a second call with the same status
    // repeats them.
    for (int i = 0; i < count; ++i)
      vouchers_.push_back(Json{{"id", "v-" + status + std::to_string(i)},
                               {"voucherType", "invoice"},
                               {"voucherStatus", status},
                               {"voucherNumber", "RE" + std::to_string(i)},
                               {"voucherDate", "2024-03-05T00:00:00.000+01:00"},
                               {"contactId", "c-1"},
                               {"contactName", "Kunde"},
                               {"totalAmount", 119.0},
                               {"openAmount", 119.0},
                               {"currency", "EUR"},
                               {"archived", false}});
  }

  // Event subscriptions
  void addSubscription(const std::string& id) {
    std::lock_guard lock(m_);
    subscriptions_.push_back(id);
  }
  std::vector<std::string> subscriptions() const {
    std::lock_guard lock(m_);
    return subscriptions_;
  }

  // OAuth: a code the sign-in page gave out for this challenge.
  void issueCode(const std::string& code, const std::string& challenge) {
    std::lock_guard lock(m_);
    // The challenge waits here until token() hashes the verifier sent with this code. Issuing the
    // same code again replaces its challenge.
    codes_[code] = challenge;
  }
  void addRefreshToken(const std::string& token) {
    std::lock_guard lock(m_);
    validRefresh_.insert(token);
  }
  // Counts by method and path alone, so refused exchanges count as well.
  int tokenRequests() const { return static_cast<int>(requests("POST", "/oauth2/token").size()); }

 private:
  // A null body is sent as no text at all, which the 204 answer relies on. A status outside the
  // table gets the neutral reason "Status".
  static FakeResponse json(int status, const Json& body) {
    static const std::map<int, std::string> reasons = {{200, "OK"},
                                                       {201, "Created"},
                                                       {204, "No Content"},
                                                       {400, "Bad Request"},
                                                       {401, "Unauthorized"},
                                                       {404, "Not Found"},
                                                       {406, "Not Acceptable"},
                                                       {500, "Internal Server Error"}};
    auto it = reasons.find(status);
    return FakeResponse{status, it == reasons.end() ? "Status" : it->second,
                        body.is_null() ? "" : body.dump()};
  }
  static FakeResponse notFound(const RecordedRequest& r) {
    return json(404, Json{{"status", 404}, {"error", "Not Found"}, {"path", r.path}});
  }

  // Cuts one page out of the full list. Page numbers start at 0 and a page holds 25 entries unless
  // the query says otherwise; size is a divisor and must be above zero. A page past the end has
  // empty content.
  Json page(const std::vector<Json>& all, const std::map<std::string, std::string>& q) const {
    const long long size = q.count("size") ? std::stoll(q.at("size")) : 25;
    const long long number = q.count("page") ? std::stoll(q.at("page")) : 0;
    Json content = Json::array();
    for (long long i = number * size;
         i < static_cast<long long>(all.size()) && i < (number + 1) * size; ++i)
      content.push_back(all[static_cast<std::size_t>(i)]);
    // Rounds up: 60 entries of size 25 give (60 + 24) / 25 = 3 pages, and page 2 with entries 50
    // to 59 is the last. An empty list has 0 pages and its page 0 is both first and last.
    const long long pages = (static_cast<long long>(all.size()) + size - 1) / size;
    return Json{{"content", content},
                {"first", number == 0},
                {"last", number + 1 >= pages},
                {"totalPages", pages},
                {"totalElements", all.size()},
                {"numberOfElements", content.size()},
                {"size", size},
                {"number", number}};
  }

  // Locks m_ itself, so answer() must call it without holding the lock. The client's credentials
  // are checked before the form is even read.
  FakeResponse token(const RecordedRequest& r) {
    const std::string basic =
        "Basic " + QByteArray("5e0b7c1d-2f4a-4b9e-8c3d-6a7f1e2b9c0d:client-geheimnis")
                       .toBase64()
                       .toStdString();
    if (r.header("Authorization") != basic) return json(401, Json{{"error", "invalid_client"}});
    auto form = lexFakeForm(r.body);
    std::lock_guard lock(m_);
    // The [] lookup turns a missing field into an empty string, so an incomplete form runs into
    // one of the refusals instead of throwing.
    if (form["grant_type"] == "authorization_code") {
      auto it = codes_.find(form["code"]);
      if (it == codes_.end() ||
          form["redirect_uri"] != returnAddress)
        return json(400, Json{{"error", "invalid_grant"}});
      // The 32 digest bytes become 43 base64url characters without padding. The comparison is on
      // text, so the challenge has to be written in exactly this form.
      const std::string challenge =
          QCryptographicHash::hash(QByteArray::fromStdString(form["code_verifier"]),
                                   QCryptographicHash::Sha256)
              .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
              .toStdString();
      // A wrong verifier leaves the code in place; only a successful exchange uses it up.
      if (challenge != it->second) return json(400, Json{{"error", "invalid_grant"}});
      codes_.erase(it);
    } else if (form["grant_type"] == "refresh_token") {
      // Rotating refresh tokens: each one works once.
      if (!validRefresh_.erase(form["refresh_token"]))
        return json(400, Json{{"error", "invalid_grant"}});
    } else {
      return json(400, Json{{"error", "unsupported_grant_type"}});
    }
    // Both grants end here. The first success gives acc-1 and ref-new-1, and both are accepted at
    // once.
    ++issued_;
    const std::string access = "acc-" + std::to_string(issued_);
    const std::string refresh = "ref-new-" + std::to_string(issued_);
    validAccess_.insert(access);
    validRefresh_.insert(refresh);
    return json(200, Json{{"access_token", access},
                          {"token_type", "bearer"},
                          {"refresh_token", refresh},
                          {"expires_in", expiresIn},
                          {"scope", "profile.read contacts.read"}});
  }

  // The order of the checks matters: the token endpoint comes before the bearer check because its
  // requests carry Basic credentials.
  FakeResponse answer(const RecordedRequest& r) {
    // Runs before m_ is taken, so an override may call the locking helpers, such as
    // setContactVersion().
    if (override)
      if (auto o = override(r)) return *o;
    if (r.path == "/oauth2/token" && r.method == "POST") return token(r);
    {
      // The inner block releases the lock before it is taken again below; holding both would lock
      // one mutex twice.
      std::lock_guard lock(m_);
      const std::string auth = r.header("Authorization");
      if (auth.rfind("Bearer ", 0) != 0 || !validAccess_.count(auth.substr(7)))
        return json(401, Json{{"message", "Unauthorized"}});
    }
    const auto q = lexFakeQuery(r.query);
    std::lock_guard lock(m_);
    if (r.path == "/v1/profile")
      return json(200, Json{{"organizationId", "org-7"},
                            {"companyName", "Werkstatt"},
                            {"created", {{"userId", "lex-user-1"}}}});
    // Creating uses the path with a trailing slash and must be tested before the prefix branch
    // below, which would take it for a contact with an empty id and answer 404.
    if (r.path == "/v1/contacts/" && r.method == "POST") {
      Json contact = Json::parse(r.body);
      const std::string id = "c-" + std::to_string(++next_);
      contact["id"] = id;
      contact["version"] = 0;
      // Replaces whatever customer role was sent. With next_ at 1 the contact is c-1 with number
      // 20001, apart from the 10000 range of addCustomers().
      contact["roles"]["customer"] = Json{{"number", 20000 + next_}};
      contacts_.emplace_back(id, contact);
      return json(200, Json{{"id", id}, {"resourceUri", "/v1/contacts/" + id}, {"version", 0}});
    }
    if (r.path == "/v1/contacts" && r.method == "GET") {
      std::vector<Json> customers;
      for (const auto& [id, c] : contacts_)
        if (c.contains("roles") && c["roles"].contains("customer")) customers.push_back(c);
      return json(200, page(customers, q));
    }
    if (r.path.rfind("/v1/contacts/", 0) == 0) {
      // 13 is the length of the prefix /v1/contacts/.
      const std::string id = r.path.substr(13);
      for (auto& [i, c] : contacts_) {
        if (i != id) continue;
        if (r.method == "GET") return json(200, c);
        if (r.method == "PUT") {
          Json sent = Json::parse(r.body);
          // A body without a version counts as -1 and so fails against the usual versions from 0
          // up. With conflictsLeft at 2, two PUTs are refused even with the right version and the
          // third is judged by what it sends.
          if (conflictsLeft > 0 || sent.value("version", -1LL) != c["version"].get<long long>()) {
            if (conflictsLeft > 0) --conflictsLeft;
            return json(406, Json{{"IssueList",
                                   {{{"i18nKey", "invalid_version"},
                                     {"source", "version"},
                                     {"type", "validation_failure"}}}}});
          }
          // The sent body replaces the contact as a whole, so fields it leaves out are lost. Only
          // id, version and roles are set here, and the roles must be copied before c is
          // overwritten.
          const long long next = c["version"].get<long long>() + 1;
          sent["id"] = id;
          sent["version"] = next;
          sent["roles"] = c["roles"];
          c = sent;
          return json(200,
                      Json{{"id", id}, {"resourceUri", "/v1/contacts/" + id}, {"version", next}});
        }
      }
      // Reached for an unknown id and also for a known one with a method other than GET or PUT.
      return notFound(r);
    }
    if (r.path == "/v1/invoices" && r.method == "POST") {
      Json invoice = Json::parse(r.body);
      const std::string contactId = invoice["address"].value("contactId", std::string());
      // Points into contacts_, which stays valid because this branch adds no contact while the
      // lock is held.
      const Json* contact = nullptr;
      for (const auto& [i, c] : contacts_)
        if (i == contactId) contact = &c;
      if (!contact)
        return json(406, Json{{"message", "Name and countryCode are required address fields."}});
      if (!(*contact)["roles"].contains("customer"))
        return json(406, Json{{"message", "Referenced contact needs to have role customer."}});
      // Id and voucher number come from the same count: after one contact c-1, the first invoice
      // is inv-2 with number RE1002.
      const std::string id = "inv-" + std::to_string(++next_);
      invoice["id"] = id;
      invoice["voucherNumber"] = "RE" + std::to_string(1000 + next_);
      // The query must name finalize, since at() throws without it. Any value but "true" leaves a
      // draft.
      invoice["voucherStatus"] = q.at("finalize") == "true" ? "open" : "draft";
      invoices_[id] = invoice;
      return json(201, Json{{"id", id}, {"resourceUri", "/v1/invoices/" + id}, {"version", 1}});
    }
    if (r.path.rfind("/v1/invoices/", 0) == 0 && r.method == "GET") {
      std::string id = r.path.substr(13);
      // Nine characters are the suffix /document, so inv-2/document is cut to inv-2. The size
      // check keeps a bare suffix from becoming an empty id.
      const bool document = id.size() > 9 && id.substr(id.size() - 9) == "/document";
      if (document) id = id.substr(0, id.size() - 9);
      auto it = invoices_.find(id);
      if (it == invoices_.end()) return notFound(r);
      // The file id carries the invoice id, and the files branch gets it back by cutting off its
      // 15-character prefix. No separate table of files is needed.
      if (document) return json(200, Json{{"documentFileId", "file-" + id}});
      return json(200, it->second);
    }
    if (r.path.rfind("/v1/files/file-", 0) == 0 && r.method == "GET") {
      if (!invoices_.count(r.path.substr(15))) return notFound(r);
      return FakeResponse{200, "OK", pdfBytes(), "application/pdf"};
    }
    if (r.path == "/v1/voucherlist" && r.method == "GET") {
      std::vector<Json> matching;
      // Stored vouchers are all invoices, so a query for another type finds nothing.
      for (const auto& v : vouchers_)
        if (v["voucherStatus"] == q.at("voucherStatus") && q.at("voucherType") == "invoice")
          matching.push_back(v);
      return json(200, page(matching, q));
    }
    if (r.path == "/v1/event-subscriptions" && r.method == "GET") {
      Json content = Json::array();
      for (const auto& s : subscriptions_)
        content.push_back(Json{{"subscriptionId", s},
                               {"organizationId", "org-7"},
                               {"eventType", "contact.changed"},
                               {"callbackUrl", "https://werkstatt.example/hook"}});
      return json(200, Json{{"content", content}});
    }
    if (r.path.rfind("/v1/event-subscriptions/", 0) == 0 && r.method == "DELETE") {
      // 24 is the length of the prefix up to and including the last slash.
      const std::string id = r.path.substr(24);
      auto it = std::find(subscriptions_.begin(), subscriptions_.end(), id);
      if (it == subscriptions_.end()) return notFound(r);
      subscriptions_.erase(it);
      return json(204, nullptr);
    }
    return notFound(r);
  }

 public:
  static std::string pdfBytes() {
    // Holds a zero byte and bytes outside ASCII, so a download that treats the file as text shows
    // up. The blank after \x01 also ends that escape, which would otherwise take in following hex
    // digits.
    static const char bytes[] = "%PDF-1.4\n\0\xff\x01 Rechnung\n%%EOF";
    // The length is given because a plain C string would end at the embedded zero, after 9 bytes.
    // The 1 taken off is the terminator the compiler adds.
    return std::string(bytes, sizeof bytes - 1);
  }

 private:
  // Mutable so that the const readers can lock it too.
  mutable std::mutex m_;
  int next_ = 0;
  int issued_ = 0;
  // A vector keeps the order of creation, which makes the pages of the contact list predictable.
  std::vector<std::pair<std::string, Json>> contacts_;
  std::map<std::string, Json> invoices_;
  std::vector<Json> vouchers_;
  std::vector<std::string> subscriptions_;
  std::map<std::string, std::string> codes_;
  std::set<std::string> validAccess_;
  // token() removes the one it is given and adds its successor.
  std::set<std::string> validRefresh_;
};

}  // namespace korvanto::test
