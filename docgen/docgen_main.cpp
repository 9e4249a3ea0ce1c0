// qex_docgen SOURCE_DIR: rewrites the generated tables of the pages under
// SOURCE_DIR/docs from the code's tables (run as: cmake --build <build dir>
// --target docs).
#include <fstream>
#include <iostream>

#include "docgen/generated_pages.h"
#include "docgen/markdown_links.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: qex_docgen SOURCE_DIR\n";
    return 1;
  }
  int status = 0;
  for (const qex::GeneratedTable& table : qex::GeneratedTables()) {
    const std::string path = std::string(argv[1]) + "/docs/" + table.page;
    std::string page = qex::PageText(path);
    if (!qex::ReplaceTable(page, table.name, table.text())) {
      std::cerr << path << ": no lines " << qex::BeginMarker(table.name) << "and " << qex::EndMarker(table.name);
      status = 1;
      continue;
    }
    std::ofstream(path, std::ios::binary) << page;
    std::cout << "wrote the " << table.name << " table of " << path << "\n";
  }
  return status;
}
