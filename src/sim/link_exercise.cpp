/*
 * Sends numbered link checks batch by batch, polling after each until the echoes are in. Progress
 * lives in status: this code raises LinkCheckSent and relies on the link's handler to move
 * LinkCheckExpected and LinkCheckErrors.
 */
#include "sim/link_exercise.h"

#include "link/codes.h"
#include "link/usb_surla.h"

LinkExerciseResult RunLinkExercise(USBSurla& link, BoardStatusRecord& status, int maxPollsPerBatch,
                                   const std::function<void()>& betweenPolls) {
  LinkExerciseResult result;
  status.LinkCheckSent = status.LinkCheckExpected = status.LinkCheckErrors = 0;
  // Tested between batches only: after 40 batches 20000 is still within the limit, so a 41st
  // brings the total to 20500.
  while (status.LinkCheckSent <= kLinkFramesToSend) {
    for (int i = 0; i < kLinkBatchSize - 1; ++i)
      link.QueueFrame(link_code::LinkCheck, static_cast<uint32_t>(status.LinkCheckSent++));
    link.QueueFrame(link_code::LinkCheckLast, static_cast<uint32_t>(status.LinkCheckSent++));
    link.Flush();
    ++result.Batches;

    int polls = 0;
    while (status.LinkCheckExpected < status.LinkCheckSent && status.LinkCheckErrors == 0 &&
           polls < maxPollsPerBatch) {
      if (betweenPolls) betweenPolls();
      link.Poll();
      ++polls;
    }
    result.Polls += polls;
    // Checked before the stall test, because an error ends polling with echoes possibly
    // outstanding, which would otherwise be reported as a stall.
    if (status.LinkCheckErrors != 0) break;
    if (status.LinkCheckExpected < status.LinkCheckSent) {
      result.Stalled = true;
      break;
    }
  }
  result.Sent = status.LinkCheckSent;
  result.Echoed = status.LinkCheckExpected;
  result.Errors = status.LinkCheckErrors;
  return result;
}
