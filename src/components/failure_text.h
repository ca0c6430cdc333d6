#pragma once
// What a failure says to the user: the backend's English reports ("AppwriteException:
// <type>, <message> (<code>)") become a German sentence chosen by their code, the names
// of settings give way to words. The technical text is kept for the log and a "Details"
// tooltip.
#include <QString>

namespace korvanto {

struct FailureText {
  QString shown;    // for the screen
  QString details;  // the technical text it replaced; empty when nothing was replaced
};

FailureText userFacingFailure(const QString& raw);
// The German sentence for a backend status code (0: no connection).
QString backendFailureText(int code);

}  // namespace korvanto
