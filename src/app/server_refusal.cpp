#include "app/server_refusal.h"

#include <QVBoxLayout>

#include "app/error_screen.h"
#include "core/logger.h"
#include "platform/backend/remote/remote_backend.h"
#include "platform/backend/remote/server_version.h"

namespace korvanto {

std::optional<QString> refusedServer(const std::shared_ptr<backend::BackendClient>& client) {
  auto remote = std::dynamic_pointer_cast<backend::RemoteBackendClient>(client);
  if (!remote) return std::nullopt;
  try {
    backend::checkServerVersion(remote->serverVersion());
  } catch (const backend::BackendException& e) {
    if (e.type() != "server_version_unsupported") return std::nullopt;
    logger().e(e.message());
    return QString::fromStdString(e.message());
  }
  return std::nullopt;
}

std::unique_ptr<QWidget> makeStartRefusalWindow(const QString& message) {
  auto window = std::make_unique<QWidget>();
  window->setObjectName(QStringLiteral("startRefusal"));
  window->setWindowTitle(QStringLiteral("Korvanto"));
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ErrorScreen(nullptr, message, window.get()));
  window->resize(900, 640);
  return window;
}

}  // namespace korvanto
