// Texts between the core (8-bit strings with "\r\n" line ends) and Qt.
#pragma once

#include <QString>
#include <string>

inline QString ToQt(const std::string& text) {
  QString out = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

inline std::string FromQt(const QString& text) { return text.toLocal8Bit().toStdString(); }
