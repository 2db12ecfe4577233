// A job as the printer makes it out, without what differs between two runs
// of the same document: the dates and times in the PJL comments and the
// stream's comments (a time stamp and elapsed times).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fstream>

#include "testing/pclxl_decoder.h"
#include "testing/state_dir.h"

namespace pxlprint {

// One line a PJL line or an operator with its attributes and its data.
inline std::vector<std::string> PrintedJob(const std::string& bytes) {
  const pxltest::pclxl::Job job = pxltest::pclxl::DecodeJob(bytes);
  std::vector<std::string> lines;
  for (const pxltest::pjl::Lines* pjl : {&job.header, &job.trailer}) {
    for (const std::string& line : pjl->Texts()) {
      const bool clock = line.rfind("@PJL COMMENT", 0) == 0 &&
                         (line.find("DATE=") != std::string::npos || line.find("TIME=") != std::string::npos);
      if (!clock) lines.push_back(line);
    }
  }
  for (const pxltest::pclxl::Operator& op : job.xl.ops()) {
    if (op.name == "Comment") continue;
    std::string line = op.Dump();
    line.erase(0, line.find(' ') + 1);  // its offset
    if (op.data) {
      line += ' ';
      line += std::to_string(std::hash<std::string_view>{}(
          std::string_view(reinterpret_cast<const char*>(op.data->data()), op.data->size())));
    }
    lines.push_back(line);
  }
  return lines;
}

// A document of three pages that reaches most of what a job shares with
// others on the machine: downloaded faces, pictures, pages on other papers
// and trays (reordered through temp spool files), the stored watermark.
inline void WriteBusyDocument(const std::string& path) {
  const std::string samples = pxltest::SourceDir() + "/data/samples/";
  std::ofstream(path) << "document \"Busy printer\" watermark=DRAFT\n"
                         "page paper=a4 tray=1\n"
                         "font \"DejaVu Sans\" 14\n"
                         "text 50 70 \"A page of text in a downloaded face\"\n"
                         "image \"" << samples << "photo.jpg\" 50 100 300 200\n"
                         "page paper=a3 orientation=landscape tray=3\n"
                         "pen 2 #203080\n"
                         "brush hatch cross #c00000\n"
                         "rect 50 50 400 300\n"
                         "page paper=letter tray=2\n"
                         "font \"Liberation Serif\" 12 italic\n"
                         "text 50 70 \"A third page, in another face\"\n"
                         "image \"" << samples << "scan-1bit.png\" 50 100 300 200\n";
}

}  // namespace pxlprint
