// Sorts every frame the board sends into BoardStatus and logs it.
#pragma once

#include <cstdint>

#include "link/board_status.h"

class DiagLog;

void OnBoardReply(BoardReports& status, DiagLog& diag, uint16_t code, uint32_t value);
