// Stand-ins for the platform services a test did not give its station: any
// use fails the test with a message naming the service, and answers as a
// failing service would, so that the station carries on to the test's end.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/exclusive_file.h"
#include "platform/ini_files.h"
#include "platform/window_automation.h"

inline void FailUnprovided(const char* service, const char* slot, const char* call) {
  ADD_FAILURE() << "the station called " << service << "::" << call << ", but the test gave it no "
                << service << " (platform." << slot << ")";
}

class UnprovidedIniFiles : public IniFiles {
 public:
  std::string ReadString(const std::string&, const std::string&, const std::string&,
                         const std::string& fallback) override {
    FailUnprovided("IniFiles", "iniFiles", "ReadString");
    return fallback;
  }
  bool WriteString(const std::string&, const std::string&, const std::string&,
                   const std::string&) override {
    FailUnprovided("IniFiles", "iniFiles", "WriteString");
    return false;
  }
};

class UnprovidedExclusiveFiles : public ExclusiveFiles {
 public:
  int OpenExclusive(const std::string&) override {
    FailUnprovided("ExclusiveFiles", "exclusiveFiles", "OpenExclusive");
    return -1;
  }
};

class UnprovidedWindowAutomation : public WindowAutomation {
 public:
  void EnumTopLevel(const Visitor&) override {
    FailUnprovided("WindowAutomation", "windows", "EnumTopLevel");
  }
  void EnumDescendants(WindowHandle, const Visitor&) override {
    FailUnprovided("WindowAutomation", "windows", "EnumDescendants");
  }
  std::string GetText(WindowHandle, int) override {
    FailUnprovided("WindowAutomation", "windows", "GetText");
    return {};
  }
  void Click(WindowHandle) override { FailUnprovided("WindowAutomation", "windows", "Click"); }
  void Close(WindowHandle) override { FailUnprovided("WindowAutomation", "windows", "Close"); }
  bool StartProgram(const std::string&) override {
    FailUnprovided("WindowAutomation", "windows", "StartProgram");
    return false;
  }
};
