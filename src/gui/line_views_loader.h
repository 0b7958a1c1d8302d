// Reads the line's views away from the window's thread: a line server that
// is slow or away keeps only its own reader waiting, never the window. The
// window polls Take() and shows what came.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "records/line_queries.h"

class LineViewsLoader {
 public:
  struct Result {
    bool Ok = false;
    std::string Error;
    LineViews Views;
  };

  // Starts reading the station's file (server empty) or the line's server
  // (its connection string); false while an earlier read is under way.
  bool Start(const std::string& recordsPath, const std::string& server, const LineFilter& filter);
  bool Busy() const;
  // The finished read, once.
  std::optional<Result> Take();

 private:
  // Shared with the reading thread, which may outlive the window.
  struct Box {
    std::mutex Lock;
    bool Done = false;
    Result Got;
  };
  std::shared_ptr<Box> box_;
};
