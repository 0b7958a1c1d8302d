/*
 * Turns run records into lines of JSON and back, and keeps them in a file that is replaced whole
 * or left alone. Each field travels as the same text a database row carries: writing takes it from
 * FieldText, and reading rebuilds a row in RecordFields' order for RecordFromRow. Reading is all
 * or nothing, so one bad line rejects the file. SpoolPaths only names the places a spool may be;
 * trying them in turn is left to its caller.
 */
#include "records/record_spool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/utf8.h"
#include "records/record_fields.h"
#include "records/record_paths.h"
#include "records/record_store.h"
#include "records/record_text.h"
#include "records/sha256.h"

namespace {
// The file's bytes on the disk itself before the rename makes them the spool.
bool SyncFile(FILE* file) {
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Numeric fields are written as JSON strings too and a field without a value as null, which is all
// RecordOfJson accepts for a field. Only a stage's duration is a JSON number.
nlohmann::json RecordJson(const RunRecord& stored) {
  const RunRecord r = RecordForStorage(stored);
  nlohmann::json run = nlohmann::json::object();
  for (const RecordField* field : RecordFields(field_use::kTable)) {
    const auto text = FieldText(field->Get(r));
    run[field->Name] = text ? nlohmann::json(*text) : nlohmann::json(nullptr);
  }
  nlohmann::json stages = nlohmann::json::array();
  for (const auto& stage : r.Stages)
    stages.push_back({{"title", stage.Title}, {"duration_ms", stage.DurationMs}});
  return {{"run", run}, {"stages", stages}, {"log", r.Log}};
}

// One spool line back into a record; false when it is not one.
bool RecordOfJson(const nlohmann::json& j, RunRecord* record) {
  // The key is checked before it is indexed, because operator[] on a const JSON object is
  // undefined for a missing key.
  if (!j.is_object() || !j.contains("run") || !j["run"].is_object()) return false;
  SqlRow row;
  for (const RecordField* field : RecordFields(field_use::kTable)) {
    const auto found = j["run"].find(field->Name);
    // A missing field counts as null, so a line written before a field existed still loads.
    // Something is pushed either way, as RecordFromRow matches values to fields by position alone.
    if (found == j["run"].end() || found->is_null()) {
      row.push_back(std::nullopt);
    } else if (found->is_string()) {
      row.push_back(found->get<std::string>());
    } else {
      return false;
    }
  }
  *record = RecordFromRow(row);
  // The id is the key a record is saved under, so a line without one cannot be taken in.
  if (record->Id.empty()) return false;
  for (const auto& stage : j.value("stages", nlohmann::json::array())) {
    // A missing key yields null here and fails the type test, so the get calls below cannot throw.
    if (!stage.is_object() || !stage.value("title", nlohmann::json()).is_string() ||
        !stage.value("duration_ms", nlohmann::json()).is_number_integer())
      return false;
    record->Stages.push_back(
        {stage["title"].get<std::string>(), stage["duration_ms"].get<int64_t>()});
  }
  for (const auto& line : j.value("log", nlohmann::json::array())) {
    if (!line.is_string()) return false;
    record->Log.push_back(line.get<std::string>());
  }
  return true;
}
}  // namespace

std::string SpoolText(const std::vector<RunRecord>& records) {
  std::string text;
  // dump with indent -1 escapes line breaks inside strings, so each record stays on one line.
  // Invalid UTF-8 is replaced, where the default handler would throw and lose the whole spool.
  for (const RunRecord& r : records)
    text += RecordJson(r).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  return text;
}

bool WriteSpool(const std::string& path, const std::vector<RunRecord>& records,
                std::string* error) {
  const std::string text = SpoolText(records);
  const std::string partial = path + ".partial";
  std::error_code madeEc;
  // The result is not looked at: if the folder could not be made, opening the file fails next and
  // reports it.
  std::filesystem::create_directories(PathFromUtf8(path).parent_path(), madeEc);
  FILE* file = OpenFileUtf8(partial, "wb");
  if (!file) {
    *error = SystemError("cannot create " + partial);
    return false;
  }
  // A full disk or a file size limit may show only at the flush or the sync.
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  written = written && std::fflush(file) == 0 && SyncFile(file);
  if (!written) *error = SystemError("cannot write " + partial);
  // The file is closed even after a failed write, but the first error's message is kept.
  if (std::fclose(file) != 0 && written) {
    written = false;
    *error = SystemError("cannot write " + partial);
  }
  std::error_code ec;
  if (written) {
    std::filesystem::rename(PathFromUtf8(partial), PathFromUtf8(path), ec);
    if (ec) *error = "cannot rename " + partial + ": " + ec.message();
  }
  if (!written || ec) {
    // This overwrites ec, which no longer matters: the message is already set and the result is
    // false.
    std::filesystem::remove(PathFromUtf8(partial), ec);
    return false;
  }
  return true;
}

bool ReadSpool(const std::string& path, std::vector<RunRecord>* records, std::string* error) {
  records->clear();
  std::error_code ec;
  if (!std::filesystem::exists(PathFromUtf8(path), ec)) return true;
  FILE* file = OpenFileUtf8(path, "rb");
  if (!file) {
    *error = SystemError("cannot open " + path);
    return false;
  }
  std::string text;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must be
  // asked before the file is closed.
  const bool read = !std::ferror(file);
  std::fclose(file);
  if (!read) {
    *error = SystemError("cannot read " + path);
    return false;
  }
  size_t start = 0;
  for (int line = 1; start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    // A last line without a line break runs to the end: for "a\nb" the second pass has end 3 and
    // start becomes 4, which ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string one = text.substr(start, end - start);
    start = end + 1;
    if (one.empty()) continue;
    RunRecord record;
    // With exceptions off, malformed JSON comes back as a discarded value.
    const nlohmann::json j = nlohmann::json::parse(one, nullptr, false);
    if (j.is_discarded() || !RecordOfJson(j, &record)) {
      *error = path + ": line " + std::to_string(line) + " is not a record";
      // Records already read are dropped, so a caller never takes part of a file for all of it.
      records->clear();
      return false;
    }
    records->push_back(std::move(record));
  }
  return true;
}

std::vector<std::string> SpoolPaths(const std::string& recordsPath) {
  std::vector<std::string> paths{recordsPath + "-waiting"};
  const std::string folder = DefaultStateFolder();
  if (folder.empty()) return paths;
  // The state folder serves every record file of this user: the file's full
  // name tells them apart.
  std::error_code ec;
  // Made absolute so that one record file gets the same digest whether it was named by a relative
  // or a full path.
  const std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(recordsPath), ec);
  const std::string name = ec ? recordsPath : Utf8FromPath(absolute);
  const std::string digest = Sha256Hex(name).substr(0, 16);
  paths.push_back(Utf8FromPath(PathFromUtf8(folder) / ("records-" + digest + "-waiting")));
  return paths;
}
