// A StationView that records what the operator would see and answers
// modal questions from a script.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "station/station_view.h"

class FakeView : public StationView {
 public:
  void SetComment(const std::string& title) override { Comment = title; }
  void SetProgress(const std::string& text) override { Progress = text; }
  void AppendProgressLine(const std::string& line) override;
  void SetProgressRed(bool red) override { ProgressRed = red; }
  void SetSerNoCaption(const std::string& c) override { SerNoCaption = c; }
  void SetSerNoColor(Rgb c) override { SerNoColor = c; }
  void SetSerNoHint(const std::string& h) override { SerNoHint = h; }
  void SetLastSerNo(const std::string& c) override { LastSerNo = c; }
  std::string LastSerNoCaption() const override { return LastSerNo; }
  void SetRunButtonsVisible(bool v) override { RunButtonsVisible = v; }
  void SetNextEnabled(bool e) override { NextEnabled = e; }
  void Focus(MainButton b) override { Focused = b; }
  void SetConfigList(const std::vector<std::string>& p) override { ConfigList = p; }
  void SetConfigDetails(const std::string& image, const std::string& hw,
                        const std::string& serial) override {
    ImageName = image;
    HWType = hw;
    USBSerial = serial;
  }
  void ShowCompact() override { Height = CompactHeight; }
  void ToggleAdvanced() override { Height = Height != FullHeight ? FullHeight : CompactHeight; }
  int ScreenWidth() const override { return Screen; }
  void SetWindowPosition(int left, int top) override {
    Left = left;
    Top = top;
  }
  void SetActionTimerEnabled(bool e) override { ActionTimerEnabled = e; }
  MessageAnswer MessageBox(const std::string& text, const std::string& caption,
                           MessageButtons buttons, bool serviceNotification) override;
  void ShowFailedModal() override;
  void ShowPassed() override {
    if (OnPassedShown) OnPassedShown();
    PassedVisible = true;
    ++PassedShown;
  }
  void HidePassed() override { PassedVisible = false; }
  TempSerialAnswer ShowTempSerial(const std::string& initialText) override;
  NewSequenceAnswer ShowNewSequence(const std::string& filePath,
                                    const std::string& initialText) override;

  // What was shown.
  std::string Comment, Progress;
  bool ProgressRed = false;
  std::string SerNoCaption = "123456", SerNoHint;
  Rgb SerNoColor{};
  std::string LastSerNo = "123456";
  bool RunButtonsVisible = true, NextEnabled = true;
  MainButton Focused = MainButton::NewButton;
  std::vector<std::string> ConfigList;
  std::string ImageName, HWType, USBSerial;
  int Height = 400;  // designed height
  int FullHeight = 400, CompactHeight = 280 + 32;
  int Screen = 1024;
  int Left = -1000, Top = -1000;  // not placed yet
  bool ActionTimerEnabled = true;
  bool PassedVisible = false;
  int PassedShown = 0;

  struct Box {
    std::string text, caption;
    MessageButtons buttons;
    bool serviceNotification;
  };
  std::vector<Box> Boxes;
  // The Failed window: the Progress text and the timer state while it was open.
  std::vector<std::string> FailureReports;
  bool TimerEnabledDuringFailure = true;
  std::string TempSerialInitial, NewSequenceFile, NewSequenceInitial;

  // Scripted answers, used in order; Yes and OK when the queue is empty.
  std::deque<MessageAnswer> Answers;
  std::deque<TempSerialAnswer> TempSerialAnswers;
  std::deque<NewSequenceAnswer> NewSequenceAnswers;
  // Runs inside the modal Failed window, before it closes.
  std::function<void()> OnFailedShown;
  std::function<void()> OnPassedShown;  // before the notice counts as shown
};
