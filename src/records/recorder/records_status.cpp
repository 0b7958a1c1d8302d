/*
 * Builds the status line from up to three independent parts: records not yet in the file, the
 * server's problem, and records the server refused. Append puts the prefix before the first part
 * and a semicolon before later ones, so with no parts the text stays empty.
 */
#include "records/recorder/records_status.h"

std::string RecordFileProblem(const std::string& fileError) {
  // Only SQLite's own words: the file's name before them may hold anything.
  const size_t colon = fileError.rfind(": ");
  // For "C:\full\runs.db: database is locked" only "database is locked" is searched, so the
  // folder's name cannot pass for a full disk. A message without ": " is searched whole.
  const std::string error = colon == std::string::npos ? fileError : fileError.substr(colon + 2);
  if (error.find("locked") != std::string::npos || error.find("busy") != std::string::npos)
    return "the record file is locked by another program";
  if (error.find("full") != std::string::npos) return "the disk is full";
  return "the record file cannot be written";
}

namespace {
void Append(std::string* text, const std::string& part) {
  *text += (text->empty() ? "Records: " : "; ") + part;
}
}  // namespace

std::string RecordsStatusText(size_t notInFile, const std::string& fileError,
                              const RecordForwarder::Status* server) {
  std::string text;
  if (notInFile > 0)
    Append(&text,
           std::to_string(notInFile) + " not saved yet \u2014 " + RecordFileProblem(fileError));
  if (server && !server->Problem.empty()) {
    Append(&text,
           (server->Waiting > 0 ? std::to_string(server->Waiting) + " waiting for the line server"
                                : std::string("line server")) +
               " \u2014 " + server->Problem);
  }
  // Shown even when the server reports no problem.
  if (server && server->SetAside > 0)
    Append(&text, std::to_string(server->SetAside) +
                      " refused by the line server (kept here; station-records retry)");
  return text;
}
