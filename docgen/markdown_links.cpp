/*
 * Checks Markdown pages one line at a time, without building a document tree. BrokenLinks reads
 * each page, takes the link targets out of the lines that ProseLines leaves, and resolves each
 * against the folder of the page it stands in. A target with a fragment is then looked up in the
 * set that PageAnchors makes of the linked page, where headings pass through Slug. Nothing is
 * cached, so a page linked ten times with a fragment is read and scanned ten times.
 */
#include "docgen/markdown_links.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace qex {

namespace fs = std::filesystem;

std::string PageText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// The page's lines outside fenced code blocks, with code spans blanked, so
// that an example's brackets are no link and its # no heading.
std::vector<std::string> ProseLines(const std::string& page) {
  std::vector<std::string> lines;
  std::istringstream in(page);
  bool fenced = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) {
      fenced = !fenced;
      continue;
    }
    if (fenced) continue;
    // The span state starts afresh on each line, so an unpaired backtick blanks the rest of its
    // own line and no more.
    bool span = false;
    for (char& c : line) {
      if (c == '`') span = !span;
      if (span || c == '`') c = ' ';
    }
    lines.push_back(line);
  }
  return lines;
}

// Letters, digits, '-' and '_' stay, a space becomes '-', and other ASCII is dropped: "Exit codes:
// 0 & 1" gives "exit-codes-0--1", the two blanks around the '&' both leaving a dash. Bytes from
// 0x80 are kept so that UTF-8 letters survive. The cast to unsigned char matters because isalnum
// and tolower are undefined for negative values.
std::string Slug(const std::string& heading) {
  std::string slug;
  for (const char c : heading) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_' || u >= 0x80) {
      slug += static_cast<char>(std::tolower(u));
    } else if (c == ' ') {
      slug += '-';
    }
  }
  return slug;
}

}  // namespace

std::set<std::string> PageAnchors(const std::string& page) {
  std::set<std::string> anchors;
  std::map<std::string, int> seen;
  std::istringstream in(page);
  bool fenced = false;
  const std::regex id("<a id=\"([^\"]+)\">");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    if (fenced) continue;
    if (line.rfind('#', 0) == 0) {
      const std::size_t text = line.find_first_not_of('#');
      // A space must follow the run of '#', so a line such as "#define" or "#1" makes no anchor.
      if (text != std::string::npos && line[text] == ' ') {
        std::string slug = Slug(line.substr(text + 1));
        // The count is kept under the plain slug, before the suffix is added: three "Usage"
        // headings give usage, usage-1 and usage-2.
        const int repeats = seen[slug]++;
        if (repeats > 0) slug += "-" + std::to_string(repeats);
        anchors.insert(slug);
      }
    }
    for (std::sregex_iterator match(line.begin(), line.end(), id), end; match != end; ++match) {
      anchors.insert((*match)[1].str());
    }
  }
  return anchors;
}

std::vector<std::string> BrokenLinks(const std::string& root, const std::vector<std::string>& pages) {
  std::vector<std::string> broken;
  const std::regex link("\\]\\(([^)\\s]+)\\)");
  for (const std::string& name : pages) {
    const fs::path page = fs::path(root) / name;
    for (const std::string& line : ProseLines(PageText(page))) {
      for (std::sregex_iterator match(line.begin(), line.end(), link), end; match != end; ++match) {
        const std::string target = (*match)[1].str();
        if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
        const std::size_t hash = target.find('#');
        const std::string file = target.substr(0, hash);
        // "guide.md#setup" splits into the file guide.md and the anchor setup; "#setup" has no
        // file part and so means the page itself.
        const fs::path linked = file.empty() ? page : page.parent_path() / file;
        bool found = fs::exists(linked);
        if (found && hash != std::string::npos) {
          // A fragment on anything but a .md file counts as broken, even when the file exists.
          found = linked.extension() == ".md" && PageAnchors(PageText(linked)).count(target.substr(hash + 1)) != 0;
        }
        if (!found) broken.push_back(name + ": " + target);
      }
    }
  }
  return broken;
}

}  // namespace qex
