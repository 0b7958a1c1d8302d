// The step of the serial number stage (SetSerialNumberStage, src/serial/),
// BoardRunState::SerialStep. It starts again at NotAssigned when a board run
// begins, with the new BoardRunState.
#pragma once

#include <cstdint>

enum class SerialStageStep : uint8_t {
  NotAssigned = 0,  // the number is still to be chosen and written
  // 1 is no step: the stage only flushes the link on it.
  AwaitingCard = 2,  // written; until the card reports it back
};
