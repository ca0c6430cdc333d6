/*
 * Catches the browser's return from a Lexware Office sign-in with a small HTTP server and turns it
 * into one call of the exchange function. The opener picks the return address and state out of the
 * sign-in URL and hands them to expect(), which starts to listen. Connections then pass through
 * accept() to handle(), which collects the request, checks it and gives the code to a pool thread;
 * the result comes back to the GUI thread for the page and the finished_ callback. A non-empty
 * state_ marks a pending sign-in, and stop() ends it whether by success, refusal, timeout or
 * replacement.
 */
#include "app/lexoffice_return_receiver.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QUrlQuery>

#include "core/logger.h"

namespace korvanto {
namespace {

constexpr qsizetype kReturnRequestLimit = 16 * 1024;
constexpr int kReturnReadMs = 5000;

// Equal texts, compared in a time that does not tell where they differ.
bool returnSameText(const std::string& a, const std::string& b) {
  // The loop covers only a's length, so unequal lengths are marked here: "ab" against "abc" finds
  // no differing byte, but diff starts at 1 and the texts stay unequal.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  return diff == 0;
}

bool returnLoopbackHost(const QString& host) {
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

QByteArray returnPage(LexofficeReturnStatus status) {
  // Escaping comes before the line breaks are put in, otherwise the <br> tags would be escaped
  // too.
  const QString text = QString::fromUtf8(lexofficeReturnText(status)).toHtmlEscaped().replace(
      QStringLiteral("\n"), QStringLiteral("<br>"));
  const char* colour = status == LexofficeReturnStatus::success ? "#1b7f3b" : "#b3261e";
  return QStringLiteral(
             "<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\">"
             "<title>Korvanto – Lexware Office</title></head>"
             "<body style=\"font-family:sans-serif;display:flex;align-items:center;"
             "justify-content:center;min-height:90vh;text-align:center\">"
             "<div><h2>Lexware Office</h2><p style=\"font-size:1.5em;font-weight:bold;"
             "color:%1\">%2</p></div></body></html>")
      .arg(QLatin1String(colour), text)
      .toUtf8();
}

}  // namespace

LexofficeReturnReceiver::LexofficeReturnReceiver(QObject* parent) : QObject(parent) {
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    logger().i("Anmeldung bei Lexware Office: keine Rückmeldung innerhalb von zehn Minuten");
    // Running out of time ends the wait without calling finished_.
    stop();
  });
}

LexofficeReturnReceiver::~LexofficeReturnReceiver() = default;

// The outputs are written only when the result is true, and either pointer may be null.
bool LexofficeReturnReceiver::returnsHere(const QUrl& authorization, QUrl* redirect,
                                          std::string* state) {
  const QUrlQuery query(authorization);
  if (!query.hasQueryItem(QStringLiteral("redirect_uri")) ||
      !query.hasQueryItem(QStringLiteral("state")))
    return false;
  const QUrl back(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
  // Only http qualifies, because the receiver speaks plain TCP without TLS.
  if (back.scheme() != QStringLiteral("http") || !returnLoopbackHost(back.host())) return false;
  if (redirect) *redirect = back;
  if (state) *state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toStdString();
  return true;
}

bool LexofficeReturnReceiver::expect(const QUrl& redirect, const std::string& state,
                                     int timeoutMs) {
  // Closing the previous server first frees its port, which the new sign-in may well name again.
  stop();
  server_ = new QTcpServer(this);
  const quint16 port = static_cast<quint16>(redirect.port(80));
  // Only this computer can reach it: the loopback address the return names.
  const QHostAddress named(redirect.host());
  // "localhost" is no numeric address, so named is null and the IPv4 loopback is used.
  const QHostAddress address = !named.isNull() && named.protocol() == QAbstractSocket::IPv6Protocol
                                   ? QHostAddress(QHostAddress::LocalHostIPv6)
                                   : QHostAddress(QHostAddress::LocalHost);
  if (!server_->listen(address, port)) {
    logger().e("Anmeldung bei Lexware Office: Port " + std::to_string(port) +
               " kann nicht geöffnet werden: " + server_->errorString().toStdString());
    stop();
    return false;
  }
  path_ = redirect.path();
  state_ = state;
  connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
  deadline_.start(timeoutMs);
  return true;
}

bool LexofficeReturnReceiver::listening() const {
  return server_ && server_->isListening();
}

quint16 LexofficeReturnReceiver::port() const {
  return server_ ? server_->serverPort() : 0;
}

// Safe to call repeatedly. The server is deleted later because one of its own signals may still be
// running.
void LexofficeReturnReceiver::stop() {
  deadline_.stop();
  state_.clear();
  if (!server_) return;
  server_->close();
  server_->deleteLater();
  server_ = nullptr;
}

void LexofficeReturnReceiver::accept() {
  while (server_ && server_->hasPendingConnections()) {
    QTcpSocket* socket = server_->nextPendingConnection();
    // A pending socket is a child of the server; without the new parent, stop() would take down
    // the connection that still needs its answer.
    socket->setParent(this);
    // Connected before the abort below, so a refused socket is deleted as well.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (!socket->peerAddress().isLoopback()) {
      socket->abort();
      continue;
    }
    // A client that never finishes its request is dropped.
    QTimer::singleShot(kReturnReadMs, socket, [socket] { socket->abort(); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handle(socket); });
  }
}

// Runs once per arriving chunk; the socket's own properties keep the partial request and whether
// it was already dealt with.
void LexofficeReturnReceiver::handle(QTcpSocket* socket) {
  if (socket->property("handled").toBool()) return;
  QByteArray request = socket->property("request").toByteArray() + socket->readAll();
  if (request.size() > kReturnRequestLimit) {
    socket->abort();
    return;
  }
  // The blank line ends the headers. A request cut after "GET /ba" is stored and joined with the
  // next chunk.
  if (!request.contains("\r\n\r\n")) {
    socket->setProperty("request", request);
    return;
  }
  socket->setProperty("handled", true);
  // "GET /back?code=x&state=y HTTP/1.1" splits into three parts, the second being the target.
  const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
  const QUrl target =
      line.size() >= 2 ? QUrl(QString::fromUtf8(line[1])) : QUrl();
  // Anything but the return itself (a browser's icon request) is not the sign-in's.
  if (line.size() < 3 || line[0] != "GET" || target.path() != path_ || state_.empty()) {
    // The server and state_ stay untouched, so the real return can still follow.
    answer(socket, 404, LexofficeReturnStatus::failure);
    return;
  }
  // The one request this sign-in gets: nothing more is received after it.
  const std::string expected = state_;
  // Clears state_, which is why it was copied first. A mismatch below therefore ends the wait too.
  stop();
  const QUrlQuery query(target);
  const std::string code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).toStdString();
  const std::string state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toStdString();
  if (code.empty() || !returnSameText(state, expected) || !exchange_) {
    logger().e("Anmeldung bei Lexware Office abgewiesen: die Rückmeldung gehört zu keiner "
               "hier begonnenen Anmeldung");
    answer(socket, 400, LexofficeReturnStatus::failure);
    if (finished_) finished_(false);
    return;
  }
  // The receiver or the browser's connection may be gone before the exchange ends. Both pointers
  // are looked at only back on the GUI thread, and the worker uses its own copy of the function.
  QPointer<LexofficeReturnReceiver> self(this);
  QPointer<QTcpSocket> client(socket);
  QThreadPool::globalInstance()->start([exchange = exchange_, code, state, self, client] {
    bool stored = false;
    try {
      stored = exchange(code, state);
    } catch (const std::exception& e) {
      // stored stays false, so an exception gives the same failure page and finished_(false) as a
      // refusal.
      logger().e("Anmeldung bei Lexware Office fehlgeschlagen ", e);
    }
    // Posted to the application object, since the receiver may no longer exist; sockets must be
    // used on their own thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [stored, self, client] {
          if (!self) return;
          if (client)
            self->answer(client, stored ? 200 : 400,
                         stored ? LexofficeReturnStatus::success : LexofficeReturnStatus::failure);
          if (self->finished_) self->finished_(stored);
        },
        Qt::QueuedConnection);
  });
}

void LexofficeReturnReceiver::answer(QTcpSocket* socket, int status, LexofficeReturnStatus page) {
  // Already UTF-8 bytes, so size() is the right Content-Length even with umlauts.
  const QByteArray body = returnPage(page);
  const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
  QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + reason +
                    "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                    "Connection: close\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n";
  socket->write(head + body);
  // Closes only after the written bytes have been sent, unlike abort().
  socket->disconnectFromHost();
}

BrowserOpener lexofficeReturnOpener(BrowserOpener open, QPointer<LexofficeReturnReceiver> receiver) {
  return [open = std::move(open), receiver](const std::string& url) {
    const QUrl address(QString::fromStdString(url));
    QUrl redirect;
    std::string state;
    if (receiver && LexofficeReturnReceiver::returnsHere(address, &redirect, &state))
      // Queued before the browser opens, so the receiver listens when the return comes.
      QMetaObject::invokeMethod(
          receiver.data(),
          [receiver, redirect, state] {
            if (receiver) receiver->expect(redirect, state);
          },
          Qt::AutoConnection);
    // Runs for every address, also when no receiver waits or its port could not be opened.
    if (open) open(url);
  };
}

}  // namespace korvanto
