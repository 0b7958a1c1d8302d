// A line's settings for the factory bus: a small file beside Dornick.csv
// (kBusSettingsFile, "key = value" lines, '#' comments). No file, no bus:
// the station then behaves as without one. The login's password is never
// in that file: it comes from a file only its owner may read, or from the
// environment.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

inline constexpr const char* kBusSettingsFile = "FactoryBus.ini";
// The login, when the line gives it through the environment.
inline constexpr const char* kBusUserVariable = "STATION_BUS_USER";
inline constexpr const char* kBusPasswordVariable = "STATION_BUS_PASSWORD";

struct BusSettings {
  std::string Address;  // amqp://host:port or amqps://host:port
  std::string Target;   // e.g. /exchange/cfx/station (RabbitMQ), topic://cfx
  std::string Handle;   // the station's CFX handle
  std::string CaFile;   // amqps: the CA the broker's certificate must chain to
  std::string User;
  std::string Password;
  bool Anonymous = false;  // no login, only when the settings say so
  int HeartbeatSeconds = 60;
  int64_t OutboxLimit = 10000;
  // A message the broker has not settled this long ends the connection.
  int SettleSeconds = 10;
  // The broker's size limit, when the line gives it: a larger message is
  // set aside at once (0: the broker tells).
  int64_t MaxMessageBytes = 0;
  // A message the broker ends the connection over this many times in a row
  // (one over its size limit) is set aside, so the rest go on.
  int RefusalsBeforeSetAside = 3;

  bool Tls() const { return Address.rfind("amqps://", 0) == 0; }
};

// Reads <dataDir>/FactoryBus.ini. Nothing (and *error empty) without the
// file; nothing with *error when it is there but not usable. env: the
// environment (getenv on the station). defaultHandle: when the file names
// none.
std::optional<BusSettings> ReadBusSettings(
    const std::string& dataDir, const std::string& defaultHandle,
    const std::function<std::string(const std::string&)>& env, std::string* error);
