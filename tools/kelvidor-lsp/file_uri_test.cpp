/*
 * Checks that paths and URIs convert into each other, and that URIs without an absolute file path
 * are refused.
 */
#include "file_uri.hpp"

#include <gtest/gtest.h>

namespace kelvidor::lsp {
namespace {

TEST(FileUri, RoundTripsPathsWithEscapes) {
  const struct {
    const char* path;
    const char* uri;
  } cases[] = {
      {"/book/CH1.DOC", "file:///book/CH1.DOC"},
      {"/my book/\xC3\xA9t\xC3\xA9.doc", "file:///my%20book/%C3%A9t%C3%A9.doc"},
      {"/a%b#c", "file:///a%25b%23c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uri_of_path(c.path), c.uri);
    EXPECT_EQ(path_of_uri(c.uri), c.path);
  }
  EXPECT_EQ(path_of_uri("file://localhost/x"), "/x");
  // One digit is too few for an escape, so the percent sign and the digit both stay in the path.
  EXPECT_EQ(path_of_uri("file:///x%2"), "/x%2");
  EXPECT_EQ(path_of_uri("untitled:Untitled-1"), std::nullopt);
  EXPECT_EQ(path_of_uri("file:relative"), std::nullopt);
}

}  // namespace
}  // namespace kelvidor::lsp
