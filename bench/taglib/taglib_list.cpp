// taglib-list: a minimal lister for comparison: reads paths (one a line) on
// standard input and prints each file's duration and bit rate as TagLib's
// audio properties give them (its default, average accuracy), one line each.
#include <taglib/fileref.h>

#include <iostream>
#include <string>

int main() {
  std::string path;
  unsigned long listed = 0;
  while (std::getline(std::cin, path)) {
    TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Average);
    if (file.isNull() || !file.audioProperties()) continue;
    const TagLib::AudioProperties* p = file.audioProperties();
    std::cout << path << '\t' << p->lengthInMilliseconds() << '\t' << p->bitrate() << '\n';
    ++listed;
  }
  std::cerr << "taglib-list: " << listed << " files\n";
  return 0;
}
