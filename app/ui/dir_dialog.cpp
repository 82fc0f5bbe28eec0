/*
 * Shows a folder picker held to one root folder and stores the chosen path in Directory. Execute
 * resolves the root from InitialDirectory, builds a FolderBrowser over the owning widget, takes
 * the title from Promt or from BeforeExecute, and runs the browser modally. FolderBrowser keeps a
 * reference to the component and calls its hooks: OnShowDialog once in Open before exec,
 * OnSelectDirectory on each change of selection, and OnInvalidDirectory when accept refuses a
 * typed name. The answer of OnSelectDirectory is kept in ok_enabled_ and put on the accept button
 * by a zero-delay timer. Entering a folder outside the root sends the view back to the root.
 */
#include "app/ui/dir_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

namespace ui {

namespace {

// Runs inside the base-class initializer, so a non-widget owner throws before any QObject is
// built; Execute's static_cast of parent() to QWidget relies on this check.
QObject* WidgetOwner(QObject* Owner) {
  if (qobject_cast<QWidget*>(Owner) == nullptr)
    throw std::invalid_argument("This component should be placed on TWinControl descendant.");
  return Owner;
}

// When the standard folder is missing or is not a directory, for example a desktop folder that was
// never created, the home folder is used instead.
QString ExistingOrHome(QStandardPaths::StandardLocation location) {
  const QString folder = QStandardPaths::writableLocation(location);
  return QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

// Any value other than idDrives and idPersonal takes the desktop branch.
QString RootOf(TInitDir InitialDirectory) {
  switch (InitialDirectory) {
    case idDrives:
      return "/";
    case idPersonal:
      return ExistingOrHome(QStandardPaths::DocumentsLocation);
    case idDesktop:
    default:
      return ExistingOrHome(QStandardPaths::DesktopLocation);
  }
}

// Compares cleaned absolute paths, and root must already be cleaned (Execute does this); the added
// "/" keeps "/home/ab" from counting as inside root "/home/a", while root "/" admits every path.
bool Inside(const QString& folder, const QString& root) {
  const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  return root == "/" || path == root || path.startsWith(root + "/");
}

// The browser: a non-native file dialog for folders, held to the root, with
// the component's hooks on selection and on accepting a typed name.
class FolderBrowser : public QFileDialog {
 public:
  FolderBrowser(QWidget* owner, TDirDialog& component, const QString& root)
      : QFileDialog(owner), component_(component), root_(root) {
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    // Read-only unless ddoNewStyle is set, so only the new style lets the user create folders.
    setOption(QFileDialog::ReadOnly, !component.Options.Contains(ddoNewStyle));
    setSidebarUrls({QUrl::fromLocalFile(root)});
    setDirectory(root);
    const bool editBox = component.Options.Contains(ddoEditBox);
    // These are the object names of the non-native dialog's own widgets; when a lookup finds
    // nothing, that widget is left as it is.
    if (auto* field = findChild<QLineEdit*>("fileNameEdit")) {
      field->setVisible(editBox);
      connect(field, &QLineEdit::textChanged, this, &FolderBrowser::ApplyOkLater);
    }
    if (auto* label = findChild<QLabel*>("fileNameLabel")) label->setVisible(editBox);

    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
      if (!Inside(folder, root_)) {
        setDirectory(root_);
        return;
      }
      SelectionChanged(folder);
    });
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
      // An empty path means nothing is highlighted, so the folder being shown counts as the
      // selection.
      SelectionChanged(path.isEmpty() ? directory().absolutePath() : path);
    });
  }

  // Runs the opening hook and reports the first selection, as the dialog
  // shows itself.
  void Open() {
    // The hook's answer is used only when it names an existing folder inside the root; otherwise
    // the view stays on the root, and either way the starting folder is reported.
    if (component_.OnShowDialog) {
      std::string selected;
      component_.OnShowDialog(selected);
      const QString folder = QString::fromStdString(selected);
      if (!folder.isEmpty() && QFileInfo(folder).isDir() && Inside(folder, root_)) setDirectory(folder);
    }
    SelectionChanged(directory().absolutePath());
  }

  void accept() override {
    auto* field = findChild<QLineEdit*>("fileNameEdit");
    // A hidden field is ignored, so without ddoEditBox the accept goes through unchecked.
    const QString typed = field != nullptr && field->isVisible() ? field->text().trimmed() : QString();
    if (!typed.isEmpty()) {
      // A relative name is resolved against the folder shown: "logs" typed in /home/u/Desktop
      // becomes /home/u/Desktop/logs.
      const QString path = QDir::isAbsolutePath(typed) ? typed : directory().absoluteFilePath(typed);
      if (!QFileInfo(path).isDir() || !Inside(path, root_)) {
        bool canClose = false;
        if (component_.OnInvalidDirectory)
          component_.OnInvalidDirectory(typed.toStdString(), canClose);
        else
          canClose = true;
        // Closing through reject makes Execute return false.
        if (canClose) reject();
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  void SelectionChanged(const QString& path) {
    // Reset to true on each selection so that an earlier refusal does not carry over.
    ok_enabled_ = true;
    if (component_.OnSelectDirectory) component_.OnSelectDirectory(QDir::cleanPath(path).toStdString(), ok_enabled_);
    ApplyOkLater();
  }

  // The dialog updates its accept button itself after a change; ours comes after.
  void ApplyOkLater() {
    // A zero-delay timer runs after the event being handled, so this setting overrides the
    // dialog's own update of the button; in directory mode the accept button has the Open role.
    QTimer::singleShot(0, this, [this] {
      if (auto* buttons = findChild<QDialogButtonBox*>("buttonBox"))
        if (QPushButton* accept = buttons->button(QDialogButtonBox::Open)) accept->setEnabled(ok_enabled_);
    });
  }

  TDirDialog& component_;
  QString root_;
  bool ok_enabled_ = true;
};

}  // namespace

TDirDialog::TDirDialog(QObject* Owner) : QObject(WidgetOwner(Owner)) {}

bool TDirDialog::Execute() {
  const QString root = QDir::cleanPath(RootOf(InitialDirectory));
  // A missing root returns false without showing anything.
  if (!QFileInfo(root).isDir()) return false;
  FolderBrowser dialog(static_cast<QWidget*>(parent()), *this, root);
  std::string title = Promt;
  if (BeforeExecute) {
    // The title starts empty for the hook, so Promt is used only when there is no BeforeExecute.
    title.clear();
    BeforeExecute(title);
  }
  dialog.setWindowTitle(QString::fromStdString(title));
  dialog.Open();
  if (dialog.exec() != QDialog::Accepted) return false;
  const QString chosen = dialog.selectedFiles().value(0);
  // An empty choice or a path that is not a directory gives false and leaves Directory unchanged.
  if (chosen.isEmpty() || !QFileInfo(chosen).isDir()) return false;
  Directory = QDir::cleanPath(chosen).toStdString();
  return true;
}

}  // namespace ui
