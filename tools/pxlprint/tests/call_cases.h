// Helpers for the tests of single drawing calls: a one-page document around
// a call, and a table of calls the format refuses with their messages.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document.h"

namespace pxlprint {

// A document whose page (line 2) holds the call on line 3.
inline std::string PageWith(const std::string& call) { return "document \"Calls\"\npage\n" + call + "\n"; }

// Each call is refused at its line with a message holding the text given.
inline void ExpectRefused(const std::vector<std::pair<std::string, std::string>>& cases) {
  for (const auto& [call, message] : cases) {
    Document doc;
    std::string error;
    EXPECT_FALSE(ParseDocument(PageWith(call), &doc, &error)) << call;
    EXPECT_THAT(error, ::testing::HasSubstr("line 3: ")) << call;
    EXPECT_THAT(error, ::testing::HasSubstr(message)) << call;
  }
}

}  // namespace pxlprint
