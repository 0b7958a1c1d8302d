// What an independent reader makes of a printed label: the codes ZXingReader
// decodes in a picture, the text pdftotext finds in a PDF.
#pragma once

#include <string>
#include <vector>

// The texts of every code ZXingReader finds in the picture.
std::vector<std::string> DecodedCodes(const std::string& png);
// The PDF's first page as a PNG at 300 dpi (pdftoppm) beside it; its path.
std::string PdfPicture(const std::string& pdf);
// pdftotext's text of the PDF.
std::string PdfText(const std::string& pdf);
// The file's bytes once it has stopped growing (a printer's output), up to
// timeoutMs; empty when none came.
std::string WaitForOutput(const std::string& path, int timeoutMs);
