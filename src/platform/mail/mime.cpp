#include "platform/mail/mime.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTimeZone>
#include <cstdio>

namespace korvanto::mail {
namespace {

bool isPlainAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// The value shown in an error text: control characters made visible.
std::string shown(std::string_view s) {
  std::string out;
  for (unsigned char c : s) out.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
  return out;
}

std::string hex(unsigned char c) {
  static const char* digits = "0123456789ABCDEF";
  return {digits[c >> 4], digits[c & 0xF]};
}

std::string base64(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

// Encoded words of at most 75 characters, never splitting a UTF-8 character.
std::vector<std::string> words(std::string_view utf8) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t end = std::min(utf8.size(), i + 45);  // 45 bytes = 60 base64 characters
    while (end < utf8.size() && end > i && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
      --end;
    if (end == i) end = std::min(utf8.size(), i + 45);
    out.push_back("=?UTF-8?B?" + base64(utf8.substr(i, end - i)) + "?=");
    i = end;
  }
  return out;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string mailbox(const MailAddress& a) {
  if (a.name.empty()) return "<" + a.address + ">";
  if (isPlainAscii(a.name) && a.name.find("=?") == std::string::npos) {
    std::string quoted;
    for (char c : a.name) {
      if (c == '"' || c == '\\') quoted.push_back('\\');
      quoted.push_back(c);
    }
    return "\"" + quoted + "\" <" + a.address + ">";
  }
  return encodeWords(a.name) + " <" + a.address + ">";
}

std::string rfc5322Date() {
  static const char* days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QDateTime now = QDateTime::currentDateTime();
  const int offset = now.offsetFromUtc() / 60;
  const QDate d = now.date();
  const QTime t = now.time();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d",
                days[d.dayOfWeek() - 1], d.day(), months[d.month() - 1], d.year(), t.hour(),
                t.minute(), t.second(), offset < 0 ? '-' : '+', std::abs(offset) / 60,
                std::abs(offset) % 60);
  return buf;
}

std::string randomHex(int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i)
    out += hex(static_cast<unsigned char>(QRandomGenerator::global()->bounded(256)));
  return out;
}

std::string contentType(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  std::string ext = dot == std::string::npos ? "" : fileName.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "pdf") return "application/pdf";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "txt" || ext == "log") return "text/plain; charset=UTF-8";
  if (ext == "csv") return "text/csv; charset=UTF-8";
  return "application/octet-stream";
}

// name="..." as RFC 2047 words when needed (read by most programs) and
// filename*=UTF-8''... as RFC 2231 (the standard form).
std::string attachmentHeaders(const std::string& fileName) {
  const bool plain = isPlainAscii(fileName) &&
                     fileName.find_first_of("\"\\") == std::string::npos &&
                     fileName.find("=?") == std::string::npos;
  const std::string quoted = plain ? fileName : joined(words(fileName), " ");
  std::string pct;
  for (unsigned char c : fileName) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
      pct.push_back(static_cast<char>(c));
    else
      pct += "%" + hex(c);
  }
  std::string h = "Content-Type: " + contentType(fileName) + "; name=\"" + quoted + "\"\r\n";
  h += "Content-Disposition: attachment;\r\n filename=\"" + quoted + "\"";
  if (!plain) h += ";\r\n filename*=UTF-8''" + pct;
  h += "\r\nContent-Transfer-Encoding: base64\r\n";
  return h;
}

}  // namespace

void checkHeaderValue(std::string_view what, std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos)
    throw MailError("E-Mail konnte nicht gesendet werden: " + std::string(what) +
                    " darf keinen Zeilenumbruch enthalten.");
}

void checkAddress(std::string_view address) {
  const auto invalid = [&] {
    return MailError("E-Mail konnte nicht gesendet werden: Ungültige E-Mail-Adresse \"" +
                     shown(address) + "\".");
  };
  const auto at = address.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 >= address.size() ||
      address.find('@', at + 1) != std::string_view::npos)
    throw invalid();
  for (unsigned char c : address) {
    if (c <= 0x20 || c >= 0x7F) throw invalid();
    if (std::string_view("<>()[],;:\"\\").find(static_cast<char>(c)) != std::string_view::npos)
      throw invalid();
  }
  const std::string_view domain = address.substr(at + 1);
  if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos)
    throw invalid();
}

std::string encodeWords(std::string_view utf8) {
  if (isPlainAscii(utf8) && utf8.find("=?") == std::string_view::npos && utf8.size() < 200)
    return std::string(utf8);
  return joined(words(utf8), "\r\n ");
}

std::string quotedPrintable(std::string_view utf8) {
  std::string out;
  std::size_t start = 0;
  bool firstLine = true;
  while (start <= utf8.size()) {
    std::size_t nl = utf8.find('\n', start);
    if (nl == std::string_view::npos) nl = utf8.size();
    std::string_view line = utf8.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!firstLine) out += "\r\n";
    firstLine = false;
    std::size_t width = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      const bool last = i + 1 == line.size();
      std::string token;
      if ((c == ' ' || c == '\t') && !last)
        token = std::string(1, static_cast<char>(c));
      else if (c > 0x20 && c < 0x7F && c != '=' && !(c == '.' && width == 0))
        token = std::string(1, static_cast<char>(c));
      else
        token = "=" + hex(c);
      if (width + token.size() > 75) {
        out += "=\r\n";
        width = 0;
        if (token == ".") token = "=2E";
      }
      out += token;
      width += token.size();
    }
    if (nl == utf8.size()) break;
    start = nl + 1;
  }
  return out;
}

std::string base64Lines(std::string_view bytes) {
  const std::string all = base64(bytes);
  std::string out;
  for (std::size_t i = 0; i < all.size(); i += 76) {
    if (i) out += "\r\n";
    out += all.substr(i, 76);
  }
  return out;
}

std::string buildMime(const MailMessage& m) {
  checkAddress(m.from.address);
  checkHeaderValue("Der Absendername", m.from.name);
  if (m.to.empty())
    throw MailError("E-Mail konnte nicht gesendet werden: Kein Empfänger angegeben.");
  for (const std::string& a : m.to) checkAddress(a);
  for (const std::string& a : m.bcc) checkAddress(a);
  checkHeaderValue("Der Betreff", m.subject);
  for (const MailAttachment& a : m.attachments)
    checkHeaderValue("Der Name eines Anhangs", a.fileName);

  std::string domain = m.from.address.substr(m.from.address.find('@') + 1);
  std::string h;
  h += "Date: " + rfc5322Date() + "\r\n";
  h += "From: " + mailbox(m.from) + "\r\n";
  std::vector<std::string> to;
  for (const std::string& a : m.to) to.push_back("<" + a + ">");
  h += "To: " + joined(to, ",\r\n ") + "\r\n";
  h += "Subject: " + encodeWords(m.subject) + "\r\n";
  h += "Message-ID: <" + randomHex(16) + "@" + domain + ">\r\n";
  h += "MIME-Version: 1.0\r\n";
  const std::string textHeaders =
      "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n";
  if (m.attachments.empty()) return h + textHeaders + "\r\n" + quotedPrintable(m.body) + "\r\n";

  // "=_" never occurs in quoted-printable or base64 text.
  const std::string boundary = "=_part_" + randomHex(12);
  h += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  h += "--" + boundary + "\r\n" + textHeaders + "\r\n" + quotedPrintable(m.body) + "\r\n";
  for (const MailAttachment& a : m.attachments) {
    h += "--" + boundary + "\r\n" + attachmentHeaders(a.fileName) + "\r\n" + base64Lines(a.bytes) +
         "\r\n";
  }
  h += "--" + boundary + "--\r\n";
  return h;
}

MailAttachment MailAttachment::fromFile(const std::string& path) {
  return fromFileTail(path, -1);
}

MailAttachment MailAttachment::fromFileTail(const std::string& path, long long maxBytes) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    throw MailError("E-Mail konnte nicht gesendet werden: Anhang \"" + path +
                    "\" konnte nicht gelesen werden.");
  QByteArray data;
  if (maxBytes >= 0 && file.size() > maxBytes) {
    file.seek(file.size() - maxBytes);
    data = file.read(maxBytes);
    // The first line was cut in the middle; it starts after the first line break.
    const qsizetype lineEnd = data.indexOf('\n');
    data.remove(0, lineEnd < 0 ? data.size() : lineEnd + 1);
  } else {
    data = file.readAll();
  }
  const auto slash = path.find_last_of('/');
  return {slash == std::string::npos ? path : path.substr(slash + 1), data.toStdString()};
}

}  // namespace korvanto::mail
