#pragma once
// The folder picker: a non-visual component, owned by a widget, that shows a
// folder browser (a non-native QFileDialog in directory mode) and returns the
// chosen folder. Its owner sets the title, the root of the tree that can be
// browsed, the style, and hooks for the dialog's opening, each change of
// selection and the rejection of a typed name.
#include <QObject>
#include <functional>
#include <string>

#include "platform/enum_set.h"

namespace ui {

enum TDirDialogOption {
  ddoNewStyle,  // the dialog may create folders
  ddoEditBox,   // a field for typing a folder name; a typed name that is no folder is checked
};
using TDirDialogOptions = platform::EnumSet<TDirDialogOption>;

// The root of the tree: the user's desktop folder, the whole file system, or
// the user's documents folder (the home folder where the desktop or documents
// folder does not exist). The root limits browsing; it is no preselection.
enum TInitDir { idDesktop, idDrives, idPersonal };

using TBeforeExecute = std::function<void(std::string& NewPromt)>;
using TOnSelectDirectory = std::function<void(const std::string& Name, bool& OkEnabled)>;
using TOnInvalidDirectory = std::function<void(const std::string& Name, bool& CanClose)>;
using TOnShowDialog = std::function<void(std::string& SelectedName)>;

class TDirDialog : public QObject {
  Q_OBJECT

 public:
  // Throws std::invalid_argument "This component should be placed on
  // TWinControl descendant." unless Owner is a widget; nothing is created then.
  explicit TDirDialog(QObject* Owner);

  // Shows the dialog modally over the owner. True when a folder was chosen:
  // Directory holds its path. Cancelling, a root that does not exist and a
  // typed name that is no folder give false and leave Directory unchanged.
  bool Execute();

  // The folder chosen by the last successful Execute.
  std::string Directory;
  // The dialog's title.
  std::string Promt = "Select directory";
  TDirDialogOptions Options{ddoNewStyle};
  TInitDir InitialDirectory = idDesktop;

  // Supplies the title just before the dialog opens (starting empty; an empty
  // answer gives a dialog without title).
  TBeforeExecute BeforeExecute;
  // Called for each folder selected, OkEnabled starting true; the accept
  // button follows its answer until the next selection.
  TOnSelectDirectory OnSelectDirectory;
  // Called (with the edit box) when a typed name is no folder; CanClose
  // starts false. True closes the dialog (Execute false), false keeps it
  // open. Without a handler the dialog closes.
  TOnInvalidDirectory OnInvalidDirectory;
  // Called when the dialog has opened, SelectedName starting empty: a folder
  // inside the root given back is selected.
  TOnShowDialog OnShowDialog;
};

}  // namespace ui
