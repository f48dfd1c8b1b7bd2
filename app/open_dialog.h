#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The file-open dialog of the Load command. The filter is one Qt name
// filter, shown and matched as given ("*.ufw"). The named file need not
// exist: the caller finds out when it opens it.
class OpenDialog : public QObject {
 public:
  explicit OpenDialog(QWidget* parent);

  const QString& Filter() const { return filter_; }
  void SetFilter(const QString& filter) { filter_ = filter; }

  // Shows the dialog modally. True when the user confirmed a file name,
  // which FileName() then gives as a full path; false when cancelled.
  bool Execute();
  const QString& FileName() const { return file_name_; }

  // What the user answers: a file name, or nothing for a cancel.
  using Chooser = std::function<std::optional<QString>(const QString& filter)>;
  // Puts `chooser` in place of the real dialog (so a test never waits for
  // a user); an empty function brings the dialog back. Returns what was
  // installed before.
  static Chooser ReplaceChooser(Chooser chooser);

 private:
  std::optional<QString> AskUser() const;

  QWidget* parent_;
  QString filter_;
  QString file_name_;
};
