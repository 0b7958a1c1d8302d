/*
 * Prints the transcript and remembers its entries. Add and Say both flush pending stray text
 * through TakeStray first, which keeps it ahead of the line being added. Entries are stored before
 * the quiet check, so Has also finds those that were never printed; lines given to Say are not
 * stored.
 */
#include "transcript.h"

#include <algorithm>
#include <cstdio>

#include "script_text.h"

void Transcript::TakeStray() {
  std::string piece;
  auto show = [&] {
    if (piece.empty()) return;
    const std::string entry = "stdout: " + piece;
    seen_.insert(entry);
    if (!quiet_) Print(entry);
    piece.clear();
  };
  for (char c : stray_) {
    if (c == '\n' || c == '\r') {
      show();
    } else {
      piece += c;
    }
  }
  // Hands out a last piece that has no line end.
  show();
  stray_.clear();
}

void Transcript::Print(const std::string& entry) {
  const double seconds = now_ ? static_cast<double>(*now_) / 1000.0 : 0.0;
  std::fprintf(out_, "%9.3f  %s\n", seconds, Escape(entry).c_str());
  std::fflush(out_);
}

void Transcript::AddAlias(const std::string& path, const std::string& alias) {
  if (path.empty()) return;
  aliases_.emplace_back(path, alias);
  // With aliases for /t/a and /t/a/b, the longer must be replaced first, or its text would already
  // be broken up by the shorter.
  std::stable_sort(aliases_.begin(), aliases_.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

std::string Transcript::Aliased(const std::string& text) const {
  std::string out = text;
  for (const auto& [path, alias] : aliases_) {
    std::string next;
    size_t from = 0;
    for (size_t at = out.find(path); at != std::string::npos; at = out.find(path, from)) {
      next += out.substr(from, at - from) + alias;
      // The search resumes behind the match in the old text, so an alias containing the path is
      // not replaced again.
      from = at + path.size();
    }
    out = next + out.substr(from);
  }
  return out;
}

void Transcript::Add(const std::string& kind, const std::string& text, bool important) {
  TakeStray();
  const std::string entry = kind + ": " + Aliased(text);
  seen_.insert(entry);
  if (quiet_ && !important) return;
  Print(entry);
}

void Transcript::Say(const std::string& line, bool matters) {
  TakeStray();
  if (quiet_ && !matters) return;
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

bool Transcript::Has(const std::string& entry) const { return seen_.count(entry) != 0; }
