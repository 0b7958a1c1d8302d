#include "labels/zpl_label.h"

#include <gtest/gtest.h>

#include "labels/label_content.h"
#include "labels/label_runs.h"

namespace {

// The data of every ^FD field, in order.
std::vector<std::string> Fields(const std::string& zpl) {
  std::vector<std::string> fields;
  for (size_t pos = zpl.find("^FD"); pos != std::string::npos; pos = zpl.find("^FD", pos)) {
    pos += 3;
    fields.push_back(zpl.substr(pos, zpl.find("^FS", pos) - pos));
  }
  return fields;
}

TEST(ZplFieldDataTest, CommandCharactersBecomeHexEscapes) {
  EXPECT_EQ(ZplFieldData("a^XZ~JR_b"), "a_5EXZ_7EJR_5Fb");
  EXPECT_EQ(ZplFieldData("tab\there\r\n"), "tab_09here_0D_0A");
  EXPECT_EQ(ZplFieldData("Плата 电路板"), "Плата 电路板");  // UTF-8 as it is under ^CI28
}

TEST(ZplLabelTest, SerialLabelUsesPrintersOwnBarcodeAndUtf8) {
  const LabelLayout layout =
      LayOutLabel(*LabelFor(LabelRun(verdict::kPassed)), {2000, 1000, 203}, Symbology::Code128);
  const std::string zpl = ZplFromLayout(layout);
  EXPECT_EQ(zpl.rfind("^XA\n^CI28\n^PW406\n^LL203\n", 0), 0u) << zpl;
  EXPECT_NE(zpl.find("^BCN,"), std::string::npos);
  EXPECT_NE(zpl.find("^FH^FD004711^FS"), std::string::npos);
  EXPECT_EQ(zpl.substr(zpl.size() - 4), "^XZ\n");

  const std::string matrix = ZplFromLayout(
      LayOutLabel(*LabelFor(LabelRun(verdict::kPassed)), {2000, 1000, 203}, Symbology::DataMatrix));
  EXPECT_NE(matrix.find("^BXN,"), std::string::npos);
  EXPECT_EQ(matrix.find("^BC"), std::string::npos);
}

// A reason that holds ZPL's own command characters, non-Latin letters and
// far more text than fits: one label, nothing in a field that a printer
// could take for a command, and the text comes through.
TEST(ZplLabelTest, HostileReasonStaysInsideItsFields) {
  std::string reason = "^XZ^XA^FO0,0^GB400,400,400^FS ~JA ~PS Плата 电路板 _5E ";
  while (reason.size() < 3000) reason += "x^~";
  const std::string zpl = ZplFromLayout(LayOutLabel(*LabelFor(LabelRun(verdict::kFailed, reason)),
                                                    {4000, 2000, 300}, Symbology::Code128));
  size_t labels = 0;
  for (size_t pos = zpl.find("^XA"); pos != std::string::npos; pos = zpl.find("^XA", pos + 1))
    ++labels;
  EXPECT_EQ(labels, 1u);
  EXPECT_EQ(zpl.find('~'), std::string::npos);
  bool sawReason = false;
  for (const std::string& field : Fields(zpl)) {
    EXPECT_EQ(field.find('^'), std::string::npos) << field;
    if (field.find("_5EXZ_5EXA_5EFO0,0") != std::string::npos) sawReason = true;
  }
  EXPECT_TRUE(sawReason) << zpl;
  EXPECT_NE(zpl.find("Плата 电路板 _5F5E"), std::string::npos);
  EXPECT_LT(zpl.size(), 8000u);  // cut to the tag, not all 3000 characters
}

}  // namespace
