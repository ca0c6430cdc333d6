#pragma once
// A shop server the program must not work with: it is told at the start, in the window,
// before anything is read or written.
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/backend/backend.h"

namespace korvanto {

// Why the program refuses the shop server behind client: a server older than the routes
// it uses. Nothing for the embedded backend or a server not reachable now (the program
// shows that where it is used).
std::optional<QString> refusedServer(const std::shared_ptr<backend::BackendClient>& client);

// The program's window when it may not start: the error page with the reason and
// "Beenden".
std::unique_ptr<QWidget> makeStartRefusalWindow(const QString& message);

}  // namespace korvanto
