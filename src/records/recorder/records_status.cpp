#include "records/recorder/records_status.h"

namespace {
// SQLite's message in plain words.
std::string PlainFileProblem(const std::string& error) {
  if (error.find("locked") != std::string::npos || error.find("busy") != std::string::npos)
    return "the record file is locked by another program";
  if (error.find("full") != std::string::npos) return "the disk is full";
  return "the record file cannot be written";
}

void Append(std::string* text, const std::string& part) {
  *text += (text->empty() ? "Records: " : "; ") + part;
}
}  // namespace

std::string RecordsStatusText(size_t notInFile, const std::string& fileError,
                              const RecordForwarder::Status* server) {
  std::string text;
  if (notInFile > 0)
    Append(&text,
           std::to_string(notInFile) + " not saved yet \u2014 " + PlainFileProblem(fileError));
  if (server && !server->Problem.empty()) {
    Append(&text,
           (server->Waiting > 0 ? std::to_string(server->Waiting) + " waiting for the line server"
                                : std::string("line server")) +
               " \u2014 " + server->Problem);
  }
  if (server && server->SetAside > 0)
    Append(&text, std::to_string(server->SetAside) +
                      " refused by the line server (kept here; station-records retry)");
  return text;
}
