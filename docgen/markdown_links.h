// The relative links of the documentation's pages: every one must name a
// file that exists and, into a page, an anchor that page has (a heading's
// or an <a id>).
#pragma once

#include <set>
#include <string>
#include <vector>

namespace qex {

// The text of a file; empty when it cannot be read.
std::string PageText(const std::string& path);

// The anchors of a Markdown page: its headings as GitHub names them
// (small letters, punctuation dropped, blanks as '-', a repeated one
// numbered) and the ids of its <a id="..."> tags.
std::set<std::string> PageAnchors(const std::string& page);

// The links of 'pages' (paths from 'root') that name no file or no anchor,
// each as "page: target"; links outside code, to other sites excepted.
std::vector<std::string> BrokenLinks(const std::string& root, const std::vector<std::string>& pages);

}  // namespace qex
