#pragma once
// The builder's private folder for its intermediate files (subpicture
// pictures, spumux scripts, muxed menus, the dvdauthor script): a hidden
// folder made fresh beside the target folder (inside it when its parent
// cannot be written), removed with everything in it when the object goes.

#include <string>

class WorkFolder {
 public:
  WorkFolder() = default;
  ~WorkFolder() { remove(); }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  bool create(const std::string& target, std::string* error);
  void remove();

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Writes a new file of the folder; false with *error set (naming the file
  // and the reason, e.g. a full disk) when it cannot be written whole.
  bool write(const std::string& name, const std::string& bytes, std::string* error) const;

  // Removes a folder and everything under it, following no link.
  static void removeTree(const std::string& path);

 private:
  std::string path_;
};
