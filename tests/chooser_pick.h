// Picking a file in GTK 3's file chooser from inside the program, as a user who names it and presses
// Open once it is selected; for the window tests, the benchmarks and the soak.
//
// Naming a file clears the chooser's selection and, while the chooser has not read the file's folder,
// starts a change to that folder in the background, which selects the file once the folder is read.
// Every naming starts such a change, and the end of each clears the selection again: a second naming
// still on its way when the answer goes empties the selection after it, and the chooser gives no file.
// So the file is named once, and the answer waits until the chooser has it selected.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <utility>

class TChooserPick {
 public:
  explicit TChooserPick(std::string Path) : FPath(std::move(Path)) {}

  const std::string& Path() const { return FPath; }

  // Called on every tick of an answer to one chooser: names the file on the first call; true once the
  // chooser has it selected, when an Open answer gives that file.
  bool Selected(GtkFileChooser* FC) {
    if (!FNamed) {
      gtk_file_chooser_set_filename(FC, FPath.c_str());
      FNamed = true;
    }
    gchar* Now = gtk_file_chooser_get_filename(FC);
    const bool Is = Now && FPath == Now;
    g_free(Now);
    return Is;
  }

 private:
  std::string FPath;
  bool FNamed = false;
};

// Whether the filter the chooser shows lists the file at Path (a chooser without a filter lists all). The
// filter is asked as the chooser asks it, with the file's path and the name it shows (GIO's display name,
// "mod\uFFFDl.3ds (invalid encoding)" for a name that is not UTF-8).
inline bool ChooserLists(GtkFileChooser* FC, const std::string& Path) {
  GtkFileFilter* Shown = gtk_file_chooser_get_filter(FC);
  if (!Shown) return true;
  GFile* File = g_file_new_for_path(Path.c_str());
  GFileInfo* About =
      g_file_query_info(File, G_FILE_ATTRIBUTE_STANDARD_DISPLAY_NAME, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  const std::string Name = About ? g_file_info_get_display_name(About) : std::filesystem::path(Path).filename().string();
  if (About) g_object_unref(About);
  g_object_unref(File);
  GtkFileFilterInfo Info{};
  Info.contains = GtkFileFilterFlags(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME);
  Info.filename = Path.c_str();
  Info.display_name = Name.c_str();
  return gtk_file_filter_filter(Shown, &Info);
}

// Whether a file chooser is still there: one hidden after its answer is destroyed a little later and may
// read its folder until then. A folder removed under that read makes GTK show an error over a chooser
// about to go, which fails: a test removes its folder once no chooser is left.
inline bool AnyChooserLeft() {
  bool Left = false;
  GList* L = gtk_window_list_toplevels();
  for (GList* I = L; I; I = I->next) Left = Left || GTK_IS_FILE_CHOOSER(I->data);
  g_list_free(L);
  return Left;
}

// Whether the chooser has read the folder at Dir: a save chooser sent there answers with a name in it
// only then (before, the name is taken in the folder it was in).
inline bool ChooserIn(GtkFileChooser* FC, const std::string& Dir) {
  gchar* Now = gtk_file_chooser_get_current_folder(FC);
  const bool Is = Now && std::filesystem::path(Dir) == std::filesystem::path(Now);
  g_free(Now);
  return Is;
}
