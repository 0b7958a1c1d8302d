// Several observers behind the station's one `Runs` pointer: each hears
// every call, in the order they were added (the run records first, so a
// harness that follows the runs sees them after the record is saved).
#pragma once

#include <vector>

#include "station/run_observer.h"

class RunObservers : public RunObserver {
 public:
  // A null observer is not added (no records kept, for one).
  void Add(RunObserver* observer) {
    if (observer) observers_.push_back(observer);
  }

  void RunBegun(const Station& s) override {
    for (RunObserver* o : observers_) o->RunBegun(s);
  }
  void RowEntered(const Station& s) override {
    for (RunObserver* o : observers_) o->RowEntered(s);
  }
  void RunEnded(const Station& s, const RunEnding& ending) override {
    for (RunObserver* o : observers_) o->RunEnded(s, ending);
  }

 private:
  std::vector<RunObserver*> observers_;
};
