// Texts between the core (8-bit strings with "\r\n" line ends) and Qt.
// The core's names and texts are UTF-8; a text that is not (a product
// file written in the system's code page) reads as the system's 8-bit
// encoding, as it did on the station's first systems.
#pragma once

#include <QString>
#include <QStringDecoder>
#include <string>

inline QString ToQt(const std::string& text) {
  const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString out = utf8.decode(bytes);
  if (utf8.hasError()) out = QString::fromLocal8Bit(bytes);
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

inline std::string FromQt(const QString& text) { return text.toUtf8().toStdString(); }
