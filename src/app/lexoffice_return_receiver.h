#pragma once
// The accounting service's sign-in return on this computer: when the return address
// (WEB_FRONTEND_URL) is a loopback address, the running program answers it itself.
// It listens on the loopback address only while a sign-in it started is pending (at most ten
// minutes), takes one request at the return path, accepts only the state it issued,
// hands the code to the token function off the GUI thread and answers a German page.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <string>

#include "app/repositories.h"
#include "features/administration/partners/lexoffice_return_bloc.h"

class QTcpServer;
class QTcpSocket;

namespace korvanto {

class LexofficeReturnReceiver : public QObject {
 public:
  explicit LexofficeReturnReceiver(QObject* parent = nullptr);
  ~LexofficeReturnReceiver() override;

  // Called on a worker thread with the code and the state that were checked.
  void setExchange(LexofficeCodeExchange exchange) { exchange_ = std::move(exchange); }
  // Whether the address of a sign-in page returns to this computer; its return address
  // and state when it does.
  static bool returnsHere(const QUrl& authorization, QUrl* redirect = nullptr,
                          std::string* state = nullptr);
  // Waits for the return of a sign-in with this state; replaces a sign-in pending before.
  // False when the port cannot be opened.
  bool expect(const QUrl& redirect, const std::string& state, int timeoutMs = 10 * 60 * 1000);
  bool listening() const;
  quint16 port() const;
  // Called on the GUI thread once a return was answered (true: connection stored).
  void onFinished(std::function<void(bool)> fn) { finished_ = std::move(fn); }

 private:
  void stop();
  void accept();
  void handle(QTcpSocket* socket);
  void answer(QTcpSocket* socket, int status, LexofficeReturnStatus page);

  QTcpServer* server_ = nullptr;
  QTimer deadline_;
  QString path_;
  std::string state_;
  LexofficeCodeExchange exchange_;
  std::function<void(bool)> finished_;
};

// A browser opener that, before opening a sign-in page returning to this computer,
// sets the receiver waiting for it. Callable from any thread.
BrowserOpener lexofficeReturnOpener(BrowserOpener open, QPointer<LexofficeReturnReceiver> receiver);

}  // namespace korvanto
