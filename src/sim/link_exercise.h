// Drives a complete link reliability exchange without the stage engine:
// 41 batches of 500 numbered link checks (the last of each batch 0xE011),
// each written with one flush and polled until its echoes are in. The
// link's frame handler must be OnBoardReply on `status`. Used by tests and
// the benchmark against the simulated board.
#pragma once

#include <functional>

#include "link/board_status.h"

class USBSurla;

struct LinkExerciseResult {
  int Batches = 0;
  int Sent = 0;
  int Echoed = 0;
  int Errors = 0;
  int Polls = 0;
  bool Stalled = false;  // a batch's echoes did not all come back
};

constexpr int kLinkBatchSize = 500;
constexpr int kLinkFramesToSend = 20000;  // the exchange ends once more have been sent

// Stops after the batch in which an error was counted, or when a batch's
// echoes are still missing after maxPollsPerBatch polls. `betweenPolls`
// runs before each poll (a test advances simulated time there).
LinkExerciseResult RunLinkExercise(USBSurla& link, BoardStatusRecord& status,
                                   int maxPollsPerBatch = 100,
                                   const std::function<void()>& betweenPolls = {});
