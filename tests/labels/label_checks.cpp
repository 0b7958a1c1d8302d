/*
 * Runs ZXingReader, pdftoppm and pdftotext through CommandOutput and turns what they print into
 * values a test can compare. Exit codes are not looked at: a failing tool shows as missing codes
 * or as its message in the text.
 */
#include "labels/label_checks.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "labels/cups_server.h"
#include "support/temp_dir.h"

// -noscale: the downscaled passes trip an assertion in Debian's ZXingReader on
// a wide Code 128 at 300 dpi.
std::vector<std::string> DecodedCodes(const std::string& png) {
  std::vector<std::string> codes;
  const std::string said = CommandOutput("ZXingReader -noscale " + Quoted(png) + " 2>&1");
  const std::string key = "Text:";
  for (size_t pos = said.find(key); pos != std::string::npos; pos = said.find(key, pos + 1)) {
    const size_t open = said.find('"', pos);
    // The last quote on the line closes the text, so quotes inside a code survive: Text: "a"b"
    // gives a"b.
    const size_t close = said.rfind('"', said.find('\n', pos));
    if (open != std::string::npos && close != std::string::npos && close > open)
      codes.push_back(said.substr(open + 1, close - open - 1));
  }
  return codes;
}

std::string PdfPicture(const std::string& pdf) {
  const std::string base = pdf.substr(0, pdf.rfind('.'));
  CommandOutput("pdftoppm -r 300 -png -singlefile " + Quoted(pdf) + " " + Quoted(base) + " 2>&1");
  return base + ".png";
}

std::string PdfText(const std::string& pdf) {
  return CommandOutput("pdftotext -enc UTF-8 " + Quoted(pdf) + " - 2>&1");
}

std::string WaitForOutput(const std::string& path, int timeoutMs) {
  namespace fs = std::filesystem;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::error_code error;
  uintmax_t last = 0;
  int steady = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const uintmax_t size = fs::file_size(path, error);
    if (!error && size > 0 && size == last) {
      const std::string bytes = TempDir::Read(path);
      // Three polls in a row at an unchanged size, some 150 ms, could still be a pause in the
      // writing, so the PDF's end marker must be there too.
      if (++steady >= 3 && bytes.find("%%EOF") != std::string::npos) return bytes;
    } else {
      steady = 0;
    }
    last = error ? 0 : size;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}
