#include "foundation/file_dialogs.h"

#include "foundation/ascii_text.h"

namespace tessivar {

namespace {

std::vector<FileFilter> FiltersOrDefault(const std::string& filter) {
  return ParseDialogFilter(filter.empty() ? kDefaultDialogFilter : filter);
}

}  // namespace

std::vector<FileFilter> ParseDialogFilter(const std::string& filter) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start < filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    items.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<FileFilter> pairs;
  for (size_t k = 0; k + 1 < items.size(); k += 2) {
    // An empty item ends the list, as a double separator does for the dialog.
    if (items[k].empty() || items[k + 1].empty()) break;
    pairs.push_back({items[k], items[k + 1]});
  }
  return pairs;
}

std::string BrowseForFolder(const std::string& title) { return CurrentServices().fileDialogs->ChooseFolder(title); }

// No initial folder is proposed, and paths of any length are returned whole.
std::string ShowOpenDialog(const std::string& title, const std::string& filter) {
  return std::string(TrimSpaces(CurrentServices().fileDialogs->ChooseFileToOpen(title, FiltersOrDefault(filter), "")));
}

std::string ShowSaveDialog(const std::string& title, const std::string& filter) {
  return std::string(TrimSpaces(CurrentServices().fileDialogs->ChooseFileToSave(title, FiltersOrDefault(filter))));
}

}  // namespace tessivar
