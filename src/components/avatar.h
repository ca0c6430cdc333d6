#pragma once
// The round picture of a signed-in user: the profile picture when there is one, else
// the initials in white on the theme's primary colour.
#include <QByteArray>
#include <QPixmap>
#include <QString>

namespace korvanto {

QPixmap avatarPixmap(const QByteArray& picture, const QString& initials, int side = 35);

// First letter of the first name, then of the last name ("EM").
QString avatarInitials(const QString& firstName, const QString& lastName);

}  // namespace korvanto
